#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

class Console;

// The path of a data file: directory, name and extension (with its dot) run
// together as typed. No separator is inserted: the directory ends with its own.
std::string composeDataPath(std::string_view directory, std::string_view name,
                            std::string_view extension);

// Removes the carriage-return bytes of text[0 .. length) in place, keeping
// the order of the others; returns how many remain.
std::size_t dropCarriageReturns(char* text, std::size_t length);

// A measured-spectrum file read with text-mode semantics: carriage-return
// bytes are dropped wherever they stand, and a byte 1A ends the data.
class TextModeFile : public std::streambuf {
 public:
  TextModeFile() = default;
  TextModeFile(const TextModeFile&) = delete;
  TextModeFile& operator=(const TextModeFile&) = delete;
  ~TextModeFile() override;

  // False when path cannot be opened for reading or is a directory.
  bool open(const std::string& path);

  // True once the system reported an error while reading: the data that came
  // before it are not the whole file.
  bool readFailed() const { return readFailed_; }

  // Bytes of the open file: at least as many as the characters it gives.
  std::size_t byteSize() const { return byteSize_; }

  // The system's reason why open failed or reading stopped; empty otherwise.
  std::error_code systemError() const { return systemError_; }

  // Carriage returns dropped so far between two characters that are not
  // blanks: where a file ends its lines in CR alone, the numbers on either
  // side ran together ("1 2\r3 4" reads as 1, 23, 4).
  std::size_t mergingCarriageReturns() const { return mergingCarriageReturns_; }

 protected:
  int_type underflow() override;

 private:
  // Counts in buffer_[0 .. length), before the CRs are dropped.
  void countMergingCarriageReturns(std::size_t length);

  std::FILE* file_ = nullptr;
  std::size_t byteSize_ = 0;
  bool endMarkSeen_ = false;
  bool readFailed_ = false;
  std::error_code systemError_;
  std::size_t mergingCarriageReturns_ = 0;
  char lastKept_ = '\n';                  // the last byte given that was not a CR
  bool carriageReturnAfterLast_ = false;  // a CR was dropped since lastKept_
  std::array<char, 1 << 16> buffer_{};
};

// The system's reason for a failure that a call of the C library has just
// reported through errno (which the caller set to 0 before the call); fallback
// where errno says nothing.
std::error_code systemErrorOr(std::errc fallback);

// How writing a file ended.
enum class FileWriteStatus {
  Written,          // created, written and closed
  NotCreated,       // could not be created (or emptied)
  NotFullyWritten,  // created, but a write or the close failed
};

// Closes file, into which everything was handed over unless writeFailed, and
// tells how the writing ended; a null file is one that was not created. Every
// writer of the program ends its file here.
FileWriteStatus closeWrittenFile(std::FILE* file, bool writeFailed);

// Why a file was not written, as a sentence with "{}" where its path goes
// ("Die Datei {} konnte nicht angelegt werden!"); "" for Written. The path
// stays apart from the text because the dialogue writes it as typed.
std::string_view fileWriteProblem(FileWriteStatus status);

// Writes one data table: numbers in the program's formats, columns three
// blanks apart, lines ending in CR LF. Every writer of the program goes
// through here, so that a file that cannot be created or fully written is
// reported the same way everywhere.
class DataFileWriter {
 public:
  // Creates the file or empties an existing one.
  explicit DataFileWriter(std::string path);
  DataFileWriter(const DataFileWriter&) = delete;
  DataFileWriter& operator=(const DataFileWriter&) = delete;
  ~DataFileWriter();

  void writeInteger(std::int64_t value);
  void writeReal(double value);  // "%.8E" with the program's rules
  void writeColumnGap();         // the three blanks between columns
  void endLine();                // CR LF

  // Writes what is buffered and closes the file; how the writing ended.
  FileWriteStatus close();
  // close(), and on any failure tells the user, naming the path, and returns
  // false.
  bool close(Console& console);

  const std::string& path() const { return path_; }

  // The system's reason for the first failure to create, write or close the
  // file; empty while there was none.
  std::error_code systemError() const { return systemError_; }

 private:
  void noteSystemError();

  void reserve(std::size_t length);
  void flushBuffer();

  std::string path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::error_code systemError_;
  std::size_t used_ = 0;
  std::array<char, 1 << 16> buffer_{};
};
