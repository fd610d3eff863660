// Every writer and the loader meet a file system that refuses: the user gets
// the clear message with the path, and nothing is reported as done that was
// not done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "menu/load_spectrum.h"
#include "menu/save_chi_square_curve.h"
#include "menu/spectrum_output.h"
#include "menu/theoretical_spectrum.h"
#include "support/dialogue.h"

namespace {

// Three channels, with counts and errors of channelCount + 1 entries, and a two-step scan with
// three chi-square entries, so each writer has something to write.
Workspace workspaceWithDataAndFit(const std::string& directory) {
  Workspace workspace;
  workspace.directory = directory;
  workspace.channelCount = 3;
  workspace.counts = {0.0F, 1.0F, 2.0F, 3.0F};
  workspace.errors = {0.0F, 1.0F, 1.0F, 1.0F};
  workspace.scanSteps = 2;
  workspace.chiSquare = {0.0F, 1.0F, 2.0F};
  return workspace;
}

// Pairs a label for failure messages with a call that runs one writer on a given file name,
// feeding it the answers it asks for.
struct Writer {
  const char* entry;
  std::function<DialogueResult(const std::string& name, Workspace)> run;
};

const Writer kWriters[] = {
    {"spectrum table",
     [](const std::string& name, Workspace w) {
       // After the name, the spectrum writer reads two further answers, both given as j.
       return runOperation([](Workspace& ws, Console& c) { saveSpectrum(ws, c, ws.counts); },
                           name + " j j\n", std::move(w));
     }},
    {"chi-square curve",
     [](const std::string& name, Workspace w) {
       return runOperation(saveChiSquareCurve, name + "\n", std::move(w));
     }},
    {"model spectrum",
     [](const std::string& name, Workspace w) {
       // The model spectrum writer reads two numbers before the name.
       return runOperation(generateTheoreticalSpectrum, "300 100 " + name + "\n", std::move(w));
     }},
};

// A folder nobody may write into; root ignores permission bits, but not a
// file system that takes no new files.
std::string readOnlyFolder(const TemporaryDirectory& scratch) {
  // Root bypasses mode bits, so for root only a file system that refuses new files, /proc, makes
  // creation fail.
  if (geteuid() == 0) {
    return "/proc/";
  }
  const auto folder = scratch.path() / "readonly";
  std::filesystem::create_directory(folder);
  // Mode 0555 lets others enter and read the folder but not create files in it.
  chmod(folder.c_str(), 0555);
  return folder.string() + "/";
}

TEST(FileSystemFaults, EveryWriterReportsWhatItCouldNotWrite) {
  TemporaryDirectory scratch;
  // A folder under the target name makes opening for writing fail.
  std::filesystem::create_directory(scratch.path() / "taken.dat");
  // Opening /dev/full succeeds but every write fails for lack of space, which gives the second,
  // incomplete-write message.
  std::filesystem::create_symlink("/dev/full", scratch.path() / "full.dat");
  const struct {
    const char* situation;
    std::string directory;
    const char* name;
    const char* message;
  } faults[] = {
      {"missing folder", scratch.prefix() + "nirgends/", "out", "konnte nicht angelegt werden!"},
      {"read-only folder", readOnlyFolder(scratch), "out", "konnte nicht angelegt werden!"},
      {"name of a folder", scratch.prefix(), "taken", "konnte nicht angelegt werden!"},
      {"full disk", scratch.prefix(), "full", "konnte nicht vollständig geschrieben werden!"},
  };
  for (const Writer& writer : kWriters) {
    for (const auto& fault : faults) {
      const DialogueResult result =
          writer.run(fault.name, workspaceWithDataAndFit(fault.directory));
      const std::string path = fault.directory + fault.name + ".dat";
      // The message starts on a fresh line and carries the exact path: directory, name and .dat.
      EXPECT_NE(std::string::npos, result.out.find("\nDie Datei " + path + " " + fault.message))
          << writer.entry << ", " << fault.situation << ":\n"
          << result.out;
    }
  }
  // The writers must not have changed any fault: no folder was created, and the folder and the
  // link are still in place.
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "nirgends"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.path() / "taken.dat"));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / "full.dat"));
}

TEST(FileSystemFaults, TheSameWritersSucceedSilentlyWhereTheyMay) {
  TemporaryDirectory scratch;
  for (const Writer& writer : kWriters) {
    const DialogueResult result = writer.run("ok", workspaceWithDataAndFit(scratch.prefix()));
    // On success no report about the file is printed.
    EXPECT_EQ(std::string::npos, result.out.find("Die Datei")) << writer.entry << result.out;
    EXPECT_FALSE(scratch.read("ok.dat").empty()) << writer.entry;
  }
}

// Answers a channel count of 3 and the given name; the loader adds .asc.
DialogueResult load(const TemporaryDirectory& scratch, const std::string& name) {
  Workspace workspace = workspaceWithDataAndFit(scratch.prefix());
  return runOperation(loadSpectrum, "3 " + name + "\n", std::move(workspace));
}

TEST(FileSystemFaults, ALoadThatCannotReadLeavesNoData) {
  TemporaryDirectory scratch;
  std::filesystem::create_directory(scratch.path() / "folder.asc");
  const DialogueResult folder = load(scratch, "folder");
  EXPECT_NE(std::string::npos, folder.out.find("\nDatei existiert nicht!\n"));
  // The workspace started with three channels, so a failed load drops the data it held.
  EXPECT_EQ(0, folder.workspace.channelCount);

  // Opens, but every read fails: the first page of a process's memory is never mapped.
  std::filesystem::create_symlink("/proc/self/mem", scratch.path() / "broken.asc");
  const DialogueResult broken = load(scratch, "broken");
  EXPECT_NE(std::string::npos,
            broken.out.find("\nDie Datei " + scratch.prefix() +
                            "broken.asc konnte nicht gelesen werden. Es wurde nichts geladen.\n"))
      << broken.out;
  EXPECT_EQ(0, broken.workspace.channelCount);
  EXPECT_TRUE(broken.workspace.counts.empty());

  // Root could read the mode-0 file anyway, so this case runs only for other users.
  if (geteuid() != 0) {
    scratch.write("locked.asc", "1 2 3 4");
    chmod((scratch.path() / "locked.asc").c_str(), 0);
    const DialogueResult locked = load(scratch, "locked");
    // A file that cannot be opened is reported as missing, not as a failed read.
    EXPECT_NE(std::string::npos, locked.out.find("\nDatei existiert nicht!\n"));
    EXPECT_EQ(0, locked.workspace.channelCount);
  }
}

}  // namespace
