#include "workspace/data_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "workspace/console.h"
#include "workspace/number_format.h"

std::string composeDataPath(std::string_view directory, std::string_view name,
                            std::string_view extension) {
  std::string path;
  path.reserve(directory.size() + name.size() + extension.size());
  path.append(directory).append(name).append(extension);
  return path;
}

namespace {

// The bytes of word that are carriage returns, as their high bits (exact:
// no byte is taken for one that is not).
std::uint64_t carriageReturnBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t difference = word ^ 0x0D0D0D0D0D0D0D0DULL;
  return ~(((difference & kLow7) + kLow7) | difference | kLow7);
}

}  // namespace

std::size_t dropCarriageReturns(char* text, std::size_t length) {
  std::size_t next = 0;
  std::size_t i = 0;
  // Eight bytes at a time while the line ends come one per word or less (a
  // CR LF line of up to eight characters has two): a word without a carriage
  // return is moved whole, one with a single one is closed up around it.
  // Every write ends at or before the end of the word just read.
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= length; i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text + i, 8);
      const std::uint64_t returns = carriageReturnBytes(word);
      if ((returns & (returns - 1)) != 0) {
        for (std::size_t j = i; j < i + 8; ++j) {
          text[next] = text[j];
          next += text[j] != '\r' ? 1 : 0;
        }
        continue;
      }
      if (returns != 0) {
        const std::uint64_t before = (returns >> 7) - 1;  // the bytes below the return
        word = (word & before) | ((word >> 8) & ~before);
      }
      std::memcpy(text + next, &word, 8);
      next += returns != 0 ? 7 : 8;
    }
  }
  for (; i < length; ++i) {
    const char c = text[i];
    text[next] = c;
    next += c != '\r' ? 1 : 0;
  }
  return next;
}

std::error_code systemErrorOr(std::errc fallback) {
  return errno != 0 ? std::error_code(errno, std::generic_category())
                    : std::make_error_code(fallback);
}

FileWriteStatus closeWrittenFile(std::FILE* file, bool writeFailed) {
  if (file == nullptr) {
    return FileWriteStatus::NotCreated;
  }
  // A full disk often shows only when the last block is handed over at close.
  const bool closed = std::fclose(file) == 0;
  return writeFailed || !closed ? FileWriteStatus::NotFullyWritten : FileWriteStatus::Written;
}

std::string_view fileWriteProblem(FileWriteStatus status) {
  switch (status) {
    case FileWriteStatus::Written:
      break;
    case FileWriteStatus::NotCreated:
      return "Die Datei {} konnte nicht angelegt werden!";
    case FileWriteStatus::NotFullyWritten:
      return "Die Datei {} konnte nicht vollständig geschrieben werden!";
  }
  return "";
}

TextModeFile::~TextModeFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

bool TextModeFile::open(const std::string& path) {
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    systemError_ = systemErrorOr(std::errc::io_error);
    return false;
  }
  // A directory opens on this platform but holds no data; it is as missing.
  struct stat status {};
  if (fstat(fileno(file_), &status) != 0 || S_ISDIR(status.st_mode)) {
    systemError_ = S_ISDIR(status.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                           : systemErrorOr(std::errc::io_error);
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  byteSize_ = static_cast<std::size_t>(status.st_size);
  return true;
}

void TextModeFile::countMergingCarriageReturns(std::size_t length) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i < length; ++i) {
    const char c = buffer_[i];
    if (c == '\r') {
      carriageReturnAfterLast_ = true;
      continue;
    }
    if (carriageReturnAfterLast_ && !blank(lastKept_) && !blank(c)) {
      ++mergingCarriageReturns_;
    }
    carriageReturnAfterLast_ = false;
    lastKept_ = c;
  }
}

TextModeFile::int_type TextModeFile::underflow() {
  while (!endMarkSeen_ && file_ != nullptr) {
    errno = 0;
    const std::size_t read = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (read == 0) {
      readFailed_ = std::ferror(file_) != 0;
      if (readFailed_) {
        systemError_ = systemErrorOr(std::errc::io_error);
      }
      break;
    }
    std::size_t kept = read;
    if (const void* mark = std::memchr(buffer_.data(), '\x1A', read)) {
      endMarkSeen_ = true;
      kept = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data());
    }
    countMergingCarriageReturns(kept);
    const std::size_t next = dropCarriageReturns(buffer_.data(), kept);
    if (next != 0) {
      setg(buffer_.data(), buffer_.data(), buffer_.data() + next);
      return traits_type::to_int_type(buffer_[0]);
    }
  }
  return traits_type::eof();
}

DataFileWriter::DataFileWriter(std::string path) : path_(std::move(path)) {
  errno = 0;
  file_ = std::fopen(path_.c_str(), "wb");
  failed_ = file_ == nullptr;
  if (failed_) {
    noteSystemError();
  }
}

void DataFileWriter::noteSystemError() {
  if (!systemError_) {
    systemError_ = systemErrorOr(std::errc::io_error);
  }
}

DataFileWriter::~DataFileWriter() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

void DataFileWriter::flushBuffer() {
  errno = 0;
  if (file_ != nullptr && !failed_ && used_ > 0 &&
      std::fwrite(buffer_.data(), 1, used_, file_) != used_) {
    failed_ = true;
    noteSystemError();
  }
  used_ = 0;
}

void DataFileWriter::reserve(std::size_t length) {
  if (buffer_.size() - used_ < length) {
    flushBuffer();
  }
}

void DataFileWriter::writeInteger(std::int64_t value) {
  reserve(20);
  used_ = static_cast<std::size_t>(formatInteger(buffer_.data() + used_, value) - buffer_.data());
}

void DataFileWriter::writeReal(double value) {
  reserve(kDataRealMaxLength);
  used_ = static_cast<std::size_t>(formatDataReal(buffer_.data() + used_, value) - buffer_.data());
}

void DataFileWriter::writeColumnGap() {
  reserve(3);
  std::memcpy(buffer_.data() + used_, "   ", 3);
  used_ += 3;
}

void DataFileWriter::endLine() {
  reserve(2);
  std::memcpy(buffer_.data() + used_, "\r\n", 2);
  used_ += 2;
}

FileWriteStatus DataFileWriter::close() {
  flushBuffer();
  errno = 0;
  const FileWriteStatus status = closeWrittenFile(std::exchange(file_, nullptr), failed_);
  if (status != FileWriteStatus::Written) {
    noteSystemError();
  }
  return status;
}

bool DataFileWriter::close(Console& console) {
  const FileWriteStatus status = close();
  if (status != FileWriteStatus::Written) {
    std::string message = "\n";
    message += fileWriteProblem(status);
    message += "\n";
    console.show(message, {path_});
  }
  return status == FileWriteStatus::Written;
}
