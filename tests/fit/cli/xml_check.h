#pragma once

// Checks written documents with libxml2's xmllint, a parser that owes nothing
// to the code that wrote them.

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

// What xmllint says about the command's document: "" when it has nothing.
inline std::string xmllintOutput(const std::string& options, const std::filesystem::path& file) {
  std::string quoted = "'";
  for (const char c : file.string()) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  quoted += "'";
  const std::string command =
      "xmllint --noout --nonet " + options + " " + quoted + " 2>&1; echo \"status $?\"";
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  std::array<char, 4096> buffer{};
  for (std::size_t read = 0;
       pipe && (read = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) {
    output.append(buffer.data(), read);
  }
  return output;
}

// The problems of an XML document (an SVG picture); "" when it is well-formed.
inline std::string xmlProblems(const std::filesystem::path& file) {
  const std::string output = xmllintOutput("", file);
  return output == "status 0\n" ? std::string() : output;
}

// The problems of an HTML page as libxml2's HTML parser finds them: bytes
// that are not UTF-8, characters a document cannot hold, broken markup.
// It knows HTML 4 only, so the tags HTML 5 added are not counted.
inline std::string htmlProblems(const std::filesystem::path& file) {
  std::istringstream output(xmllintOutput("--html", file));
  std::string problems;
  std::string line;
  while (std::getline(output, line)) {
    bool newTag = false;
    for (const char* tag : {"figure", "figcaption", "wbr"}) {
      newTag = newTag || line.find("Tag " + std::string(tag) + " invalid") != std::string::npos;
    }
    if (newTag) {
      // Its context: the line quoted and the caret under it.
      std::getline(output, line);
      std::getline(output, line);
    } else if (line != "status 0") {
      problems += line + "\n";
    }
  }
  return problems;
}
