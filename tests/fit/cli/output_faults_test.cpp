// tofspek-fit's outputs under faults: a full or closed standard output,
// names that would destroy inputs or the report's own files, planted links,
// an interrupted report, inputs that are not files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fit/cli/fit_program.h"
#include "fit_run.h"
#include "support/dialogue.h"

namespace {

namespace fs = std::filesystem;

// tofspek-fit in-process with standard output on out.
int runWithOutput(std::ostream& out, std::string& err, std::vector<std::string> arguments) {
  // The program name goes first as argv[0]. argv points into this by-value copy, which lives until
  // runFitProgram returns.
  arguments.insert(arguments.begin(), "tofspek-fit");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  // Error text is collected in its own stream and copied into err, so the test sees it whatever
  // happens to out.
  std::ostringstream errors;
  const int status = runFitProgram(
      static_cast<int>(argv.size()), argv.data(),
      {.out = out, .err = errors, .errorIsTerminal = false, .encoding = TextEncoding::Utf8});
  err = errors.str();
  return status;
}

// Every file below directory with its content (a link as "-> target").
std::map<std::string, std::string> snapshot(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
    // Links are checked first because is_regular_file follows them. A link is recorded by its
    // target, not by the content it reaches, so retargeting a link shows as a change.
    if (entry.is_symlink()) {
      files[entry.path().string()] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[entry.path().string()] = readWholeFile(entry.path());
    } else {
      // Anything that is neither a link nor a regular file, in these tests a directory, is
      // recorded only by its kind.
      files[entry.path().string()] = "(directory)";
    }
  }
  return files;
}

// The results (and the help) on a full disk: the run fails naming why.
TEST(OutputFaults, AFullStandardOutputIsAFailure) {
  const std::vector<std::vector<std::string>> commandLines = {
      {exampleFile("t700.asc")},
      {"-F", "csv", exampleFile("t700.asc"), exampleFile("sample.asc")},
      {"-F", "json", "--method", "classic", exampleFile("t700.asc")},
      {"--help"},
  };
  for (const auto& arguments : commandLines) {
    SCOPED_TRACE(arguments.front());
    // /dev/full opens but fails every write with ENOSPC, which the message reports as "No space
    // left on device". A fresh stream for each command line keeps one case's failed state out of
    // the next.
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    std::string err;
    // Status 1 is expected for --help as well, so a failed write of the help also counts as a
    // failure.
    EXPECT_EQ(runWithOutput(full, err, arguments), 1);
    EXPECT_EQ(err,
              "tofspek-fit: Die Ergebnisse konnten nicht auf die Standardausgabe geschrieben "
              "werden (No space left on device)!\n");
  }
}

// The program itself with its standard output closed.
TEST(OutputFaults, AClosedStandardOutputIsAFailure) {
  TemporaryDirectory directory;
  const fs::path messages = directory.path() / "fehler.txt";
  // The shell's ">&-" closes descriptor 1 before the program starts, so its first write fails with
  // EBADF. Standard error goes to the file so it can be read back.
  const std::string command = std::string(TOFSPEK_FIT_PROGRAM) + " -F csv " +
                              exampleFile("t700.asc") + " >&- 2>" + messages.string();
  const int status = std::system(command.c_str());
  // WEXITSTATUS has meaning only after WIFEXITED confirms a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(readWholeFile(messages),
            "tofspek-fit: Die Ergebnisse konnten nicht auf die Standardausgabe geschrieben "
            "werden (Bad file descriptor)!\n");
}

struct ClashCase {
  std::vector<std::string> arguments;  // in the directory of the run
  std::string message;                 // after "tofspek-fit: "
};

TEST(OutputFaults, OutputsThatWouldDestroyAFileAreRefusedBeforeAnyWrite) {
  const ClashCase cases[] = {
      {{"-o", "ow", "ow/a.asc", "ow/a-spektrum.dat"},
       "Die Eingabedatei ow/a-spektrum.dat würde als Ausgabedatei ow/a-spektrum.dat "
       "überschrieben."},
      // The same entry spelt another way.
      {{"-o", "ow/../ow", "--method", "classic", "ow/a.asc", "./ow/a-chi2.dat"},
       "Die Eingabedatei ./ow/a-chi2.dat würde als Ausgabedatei ow/../ow/a-chi2.dat "
       "überschrieben."},
      {{"-p", "ow", "ow/a.svg"},
       "Die Eingabedatei ow/a.svg würde als Ausgabedatei ow/a.svg überschrieben."},
      {{"--report", "ow", "ow/index.html"},
       "Die Eingabedatei ow/index.html würde als Ausgabedatei ow/index.html überschrieben."},
      // An input that is a link to an output's name.
      {{"-o", "ow", "ow/b.asc", "link.asc"},
       "Die Eingabedatei link.asc würde als Ausgabedatei ow/b-spektrum.dat überschrieben."},
      {{"--report", "bericht", "ow/uebersicht.asc"},
       "Das Bild bericht/uebersicht.svg von ow/uebersicht.asc trüge den Namen einer Datei des "
       "Berichts (bericht/uebersicht.svg)."},
      {{"-p", "bilder", "--report", "bericht", "ow/uebersicht.asc"},
       "Das Bild bericht/uebersicht.svg von ow/uebersicht.asc trüge den Namen einer Datei des "
       "Berichts (bericht/uebersicht.svg)."},
      {{"--report", "bericht", "ow/fluss.asc"},
       "Das Bild bericht/fluss.svg von ow/fluss.asc trüge den Namen einer Datei des Berichts "
       "(bericht/fluss.svg)."},
      {{"-o", "x", "ow/a.asc", "ow/a.dat"},
       "Die Dateien ow/a.asc und ow/a.dat ergäben dieselben Ausgabedateien (a...)."},
  };
  // Each case runs inside a new temporary directory made current, so the relative names in
  // arguments and messages resolve there. The previous current path is restored at the end of each
  // iteration, before the directory goes out of scope.
  const fs::path previous = fs::current_path();
  for (const ClashCase& c : cases) {
    SCOPED_TRACE(c.message);
    TemporaryDirectory directory;
    fs::current_path(directory.path());
    fs::create_directory("ow");
    const std::string counts = readWholeFile(exampleFile("t700.asc"));
    for (const char* name :
         {"ow/a.asc", "ow/b.asc", "ow/a-spektrum.dat", "ow/a-chi2.dat", "ow/a.svg", "ow/index.html",
          "ow/b-spektrum.dat", "ow/uebersicht.asc", "ow/fluss.asc", "ow/a.dat"}) {
      std::ofstream(name, std::ios::binary) << counts;
    }
    // link.asc points at ow/b-spektrum.dat, the name "-o ow" gives the output of b.asc, which
    // covers an input reached through a link.
    fs::create_symlink("ow/b-spektrum.dat", "link.asc");
    // Comparing snapshots before and after shows that nothing was created, changed or removed, not
    // even a directory.
    const auto before = snapshot(".");
    const FitRun run = runTofspekFit(c.arguments);
    // Status 2 with an empty standard output marks a refusal before any result is printed.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tofspek-fit: " + c.message + "\n");
    EXPECT_EQ(snapshot("."), before);
    fs::current_path(previous);
  }
}

TEST(OutputFaults, PlantedLinksAreReplacedNotFollowed) {
  TemporaryDirectory directory;
  const fs::path root = directory.path();
  fs::create_directories(root / "aus");
  fs::create_directories(root / "bericht");
  const std::vector<fs::path> planted = {
      root / "aus/t700-spektrum.dat", root / "aus/t700.svg", root / "bericht/index.html",
      root / "bericht/uebersicht.svg", root / "bericht/t700.svg"};
  // Each planted output name is a link to its own file fremdN holding "fremd". Following such a
  // link would overwrite that file.
  for (std::size_t i = 0; i < planted.size(); ++i) {
    const fs::path target = root / ("fremd" + std::to_string(i));
    std::ofstream(target) << "fremd";
    fs::create_symlink(target, planted[i]);
  }
  const FitRun run =
      runTofspekFit({"-o", (root / "aus").string(), "-p", (root / "aus").string(), "--report",
                     (root / "bericht").string(), exampleFile("t700.asc")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  for (std::size_t i = 0; i < planted.size(); ++i) {
    EXPECT_EQ(readWholeFile(root / ("fremd" + std::to_string(i))), "fremd");
    // symlink_status does not follow links, so this passes only if the link itself was replaced by
    // a regular file. The size above 100 bytes shows the file holds real output.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(planted[i]))) << planted[i];
    EXPECT_GT(fs::file_size(planted[i]), 100U) << planted[i];
  }
  // No temporary file stays behind.
  for (const char* sub : {"aus", "bericht"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(root / sub)) {
      // Any entry whose name starts with '.' counts as a leftover here.
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
  }
}

// A name as long as the system allows (255 bytes) is written, though its
// temporary name must be cut to stay within the limit.
TEST(OutputFaults, TheLongestNamesAreWritten) {
  TemporaryDirectory directory;
  constexpr std::string_view kLongestSuffix = "-spektrum.dat";
  // 255 minus the 13 characters of "-spektrum.dat" leaves a stem of 242, so the spectrum output
  // name is exactly 255 bytes long.
  const std::string stem(255 - kLongestSuffix.size(), 's');
  directory.write(stem + ".asc", readWholeFile(exampleFile("t700.asc")));
  const fs::path outputs = directory.path() / "aus";
  const FitRun run = runTofspekFit({"-o", outputs.string(), "-p", outputs.string(),
                                    (directory.path() / (stem + ".asc")).string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(outputs / (stem + std::string(kLongestSuffix))));
  EXPECT_TRUE(fs::is_regular_file(outputs / (stem + ".svg")));
  // The output directory must hold exactly four entries, two of which are checked by name above.
  EXPECT_EQ(std::distance(fs::directory_iterator(outputs), fs::directory_iterator()), 4);
}

TEST(OutputFaults, InputsThatAreNotFilesAreRefusedWithoutWaiting) {
  TemporaryDirectory directory;
  const fs::path fifo = directory.path() / "rohr.asc";
  // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends. A program
  // that opened either would hang instead of refusing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string kind;
  } cases[] = {{fifo.string(), "eine FIFO (Pipe)"}, {"/dev/zero", "ein Gerät"}};
  for (const auto& c : cases) {
    const FitRun run = runTofspekFit({c.path, exampleFile("t700.asc")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tofspek-fit: " + c.path + ": keine gewöhnliche Datei, sondern " + c.kind +
                           "; tofspek-fit liest nur gewöhnliche Dateien\n");
    // The second input is still processed: its name appears on standard output, and the status is
    // 1 rather than 2.
    EXPECT_NE(run.out.find(exampleFile("t700.asc")), std::string::npos);
  }
}

// A second report into the same directory, interrupted: the page of the
// first (701 K) must not stay beside pictures that now show 299 K; the rows
// printed so far stay on standard output.
TEST(OutputFaults, AnInterruptedReportLeavesNoPageThatDisagrees) {
  TemporaryDirectory directory;
  const fs::path root = directory.path();
  constexpr int kFiles = 24;
  std::vector<std::string> arguments = {
      TOFSPEK_FIT_PROGRAM, "-j", "1", "-F", "csv", "--report", (root / "bericht").string()};
  for (int i = 0; i < kFiles; ++i) {
    arguments.push_back((root / ("lauf" + std::to_string(i) + ".asc")).string());
    fs::copy_file(exampleFile("t700.asc"), arguments.back());
  }
  const auto run = [&arguments, &root](bool interrupt) {
    const pid_t child = fork();
    if (child == 0) {
      const std::string out = (root / "stdout.csv").string();
      // In the child, standard output goes to a file the parent polls, and standard error is
      // discarded. Exit code 99 marks a failed redirect and 98 a failed execv; _exit skips the
      // test process's exit handlers in the child.
      if (freopen(out.c_str(), "w", stdout) == nullptr ||
          freopen("/dev/null", "w", stderr) == nullptr) {
        _exit(99);
      }
      std::vector<char*> argv;
      for (std::string& argument : arguments) {
        // execv needs non-const char pointers, which data() on the non-const strings provides. The
        // list ends with nullptr, as execv requires.
        argv.push_back(argument.data());
      }
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(98);
    }
    if (interrupt) {
      // Once the earlier page is gone and a picture is new, the run is under way.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      // Waits at most 60 s, polling every 5 ms, until the first run's page is gone and the row for
      // lauf1.asc is printed, then sends SIGINT.
      while (std::chrono::steady_clock::now() < deadline &&
             (fs::exists(root / "bericht/index.html") ||
              readWholeFile(root / "stdout.csv").find("lauf1.asc") == std::string::npos)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      kill(child, SIGINT);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  };
  const int first = run(false);
  // The first run must finish and leave a page, so the second run has an earlier page that it must
  // not keep.
  ASSERT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0);
  ASSERT_TRUE(fs::exists(root / "bericht/index.html"));
  // The inputs are replaced by sample.asc, whose temperature differs from t700.asc. Pictures from
  // the second run would therefore disagree with the first run's page.
  for (int i = 0; i < kFiles; ++i) {
    fs::copy_file(exampleFile("sample.asc"), root / ("lauf" + std::to_string(i) + ".asc"),
                  fs::copy_options::overwrite_existing);
  }
  fs::remove(root / "stdout.csv");  // the first run's rows must not count
  const int second = run(true);
  // If the run had finished before the signal, nothing here would test an interruption.
  ASSERT_TRUE(WIFSIGNALED(second)) << "the run ended before it was interrupted";
  EXPECT_FALSE(fs::exists(root / "bericht/index.html"));
  EXPECT_FALSE(fs::exists(root / "bericht/uebersicht.svg"));
  // What was printed: the header and whole rows, in command-line order.
  const std::string printed = readWholeFile(root / "stdout.csv");
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), '\n');
  std::istringstream lines(printed);
  std::string line;
  std::getline(lines, line);
  // rfind(x, 0) == 0 is a starts-with check. The header must begin with "datei,", and row i with
  // the path of lauf i, the method and a temperature starting with 299.
  EXPECT_EQ(line.rfind("datei,", 0), 0U);
  for (int i = 0; std::getline(lines, line); ++i) {
    EXPECT_EQ(
        line.rfind((root / ("lauf" + std::to_string(i) + ".asc")).string() + ",poisson,299.", 0),
        0U)
        << line;
  }
}

}  // namespace
