#include "workspace/data_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "support/dialogue.h"
#include "workspace/console.h"

namespace {

TEST(ComposeDataPath, RunsTheThreePartsTogether) {
  EXPECT_EQ("E:\\daten\\run1.dat", composeDataPath("E:\\daten\\", "run1", ".dat"));
  EXPECT_EQ("datarun1.dat", composeDataPath("data", "run1", ".dat"));  // no separator added
  EXPECT_EQ("examples/sample.asc", composeDataPath("examples/", "sample", ".asc"));
}

std::string readAll(TextModeFile& file) {
  return {std::istreambuf_iterator<char>(&file), std::istreambuf_iterator<char>()};
}

TEST(TextModeFile, DropsCarriageReturnsAndStopsAtControlZ) {
  TemporaryDirectory directory;
  const struct {
    std::string bytes;
    std::string text;
    std::size_t merging;  // carriage returns that ran two numbers together
  } cases[] = {
      {"1\r\n2\r\n", "1\n2\n", 0},
      {"1\r2", "12", 1},                    // a carriage return is dropped, not a blank
      {"1 2\r3 4\r5 6\r", "1 23 45 6", 2},  // CR-only line ends, two numbers a line
      {"1 \r2\r\r3\r 4\r", "1 23 4", 1},    // beside a blank nothing merges; a run counts once
      {"\r1\r", "1", 0},
      {"1 2\x1A 3 4", "1 2", 0},
      {"\x1A"
       "5",
       "", 0},
      {std::string(70000, '\r') + "7", "7", 0},  // more than one buffer of nothing
      {std::string(65535, '8') + "\r9", std::string(65535, '8') + "9", 1},  // across buffers
  };
  for (const auto& c : cases) {
    directory.write("in.asc", c.bytes);
    TextModeFile file;
    ASSERT_TRUE(file.open((directory.path() / "in.asc").string()));
    EXPECT_EQ(c.text, readAll(file));
    EXPECT_EQ(c.merging, file.mergingCarriageReturns()) << c.text.substr(0, 20);
  }
}

// Carriage returns dropped a word at a time must leave what dropping them one
// byte at a time leaves: dense, sparse, in pairs, at word edges.
TEST(DropCarriageReturns, KeepsEveryOtherByteInOrder) {
  std::mt19937 random(5);
  for (int n = 0; n < 2000; ++n) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 70)(random);
    const int returnsInTen = std::uniform_int_distribution<int>(0, 10)(random);
    std::string text(length, ' ');
    for (char& c : text) {
      c = std::uniform_int_distribution<int>(0, 9)(random) < returnsInTen
              ? '\r'
              : static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    }
    std::string expected;
    for (const char c : text) {
      if (c != '\r') {
        expected += c;
      }
    }
    const std::size_t kept = dropCarriageReturns(text.data(), text.size());
    EXPECT_EQ(expected, text.substr(0, kept));
  }
}

TEST(TextModeFile, KnowsItsSizeInBytes) {
  TemporaryDirectory directory;
  directory.write("in.asc", "1\r\n2\r\n");
  TextModeFile file;
  ASSERT_TRUE(file.open((directory.path() / "in.asc").string()));
  EXPECT_EQ(6U, file.byteSize());  // bytes, carriage returns included
}

TEST(TextModeFile, MissingFileAndDirectoryDoNotOpenAndSayWhy) {
  TemporaryDirectory directory;
  TextModeFile missing;
  EXPECT_FALSE(missing.open((directory.path() / "none.asc").string()));
  EXPECT_EQ(missing.systemError(), std::errc::no_such_file_or_directory);
  std::filesystem::create_directory(directory.path() / "dir.asc");
  TextModeFile folder;
  EXPECT_FALSE(folder.open((directory.path() / "dir.asc").string()));
  EXPECT_EQ(folder.systemError(), std::errc::is_a_directory);
  directory.write("da.asc", "1 2 3");
  TextModeFile present;
  EXPECT_TRUE(present.open((directory.path() / "da.asc").string()));
  EXPECT_FALSE(present.systemError());
}

struct WriteOutcome {
  bool ok;
  std::string message;
};

WriteOutcome writeSmallTable(const std::string& path) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Console console(in, out, err);
  DataFileWriter writer(path);
  writer.writeInteger(1);
  writer.writeColumnGap();
  writer.writeReal(1.0);
  writer.writeColumnGap();
  writer.writeReal(-0.0);
  writer.endLine();
  const bool ok = writer.close(console);
  return {ok, out.str()};
}

TEST(DataFileWriter, WritesColumnsWithCrLf) {
  TemporaryDirectory directory;
  directory.write("t.dat", "old content that is longer than the table\r\n");
  const WriteOutcome outcome = writeSmallTable((directory.path() / "t.dat").string());
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ("", outcome.message);
  EXPECT_EQ("1   1.00000000E+00   0.00000000E+00\r\n", directory.read("t.dat"));
}

TEST(DataFileWriter, LargeTablesCrossTheBufferIntact) {
  TemporaryDirectory directory;
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Console console(in, out, err);
  std::string expected;
  {
    DataFileWriter writer((directory.path() / "big.dat").string());
    for (int i = 1; i <= 20000; ++i) {
      writer.writeInteger(i);
      writer.writeColumnGap();
      writer.writeReal(0.5);
      writer.endLine();
      expected += std::to_string(i) + "   5.00000000E-01\r\n";
    }
    ASSERT_TRUE(writer.close(console));
  }
  EXPECT_EQ(expected, directory.read("big.dat"));
}

TEST(DataFileWriter, ReportsEveryPathThatCannotBeWritten) {
  TemporaryDirectory directory;
  std::filesystem::create_directory(directory.path() / "folder.dat");
  std::filesystem::create_symlink("/dev/full", directory.path() / "full.dat");
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {(directory.path() / "missing" / "t.dat").string(), "konnte nicht angelegt werden!"},
      {(directory.path() / "folder.dat").string(), "konnte nicht angelegt werden!"},
      {(directory.path() / "full.dat").string(), "konnte nicht vollständig geschrieben werden!"},
  };
  for (const auto& c : cases) {
    const WriteOutcome outcome = writeSmallTable(c.path);
    EXPECT_FALSE(outcome.ok) << c.path;
    EXPECT_NE(std::string::npos, outcome.message.find(c.path)) << outcome.message;
    EXPECT_NE(std::string::npos, outcome.message.find(c.message)) << outcome.message;
  }
}

// The status the batch tool turns into its reason, and the sentence it fills in.
TEST(DataFileWriter, CloseTellsHowTheWritingEnded) {
  TemporaryDirectory directory;
  std::filesystem::create_symlink("/dev/full", directory.path() / "full.dat");
  const struct {
    std::string path;
    FileWriteStatus status;
    std::string_view problem;
    std::error_code reason;  // the system's, for tofspek-fit's messages
  } cases[] = {
      {(directory.path() / "t.dat").string(), FileWriteStatus::Written, "", {}},
      {(directory.path() / "missing" / "t.dat").string(), FileWriteStatus::NotCreated,
       "Die Datei {} konnte nicht angelegt werden!",
       std::make_error_code(std::errc::no_such_file_or_directory)},
      {(directory.path() / "full.dat").string(), FileWriteStatus::NotFullyWritten,
       "Die Datei {} konnte nicht vollständig geschrieben werden!",
       std::make_error_code(std::errc::no_space_on_device)},
  };
  for (const auto& c : cases) {
    DataFileWriter writer(c.path);
    writer.writeReal(1.0);
    writer.endLine();
    const FileWriteStatus status = writer.close();
    EXPECT_EQ(c.status, status) << c.path;
    EXPECT_EQ(c.problem, fileWriteProblem(status)) << c.path;
    EXPECT_EQ(c.reason, writer.systemError()) << c.path;
    // Closed once, the file is not closed again by a second call or the destructor.
    EXPECT_EQ(FileWriteStatus::NotCreated, writer.close()) << c.path;
  }
}

}  // namespace
