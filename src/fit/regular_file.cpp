/*
 * Gives a German reason when path names something that is neither a regular file nor a directory.
 * It returns an empty string otherwise, including when stat fails.
 */
#include "fit/regular_file.h"

#include <sys/stat.h>

std::string notARegularFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
    return {};
  }
  const char* kind = S_ISFIFO(status.st_mode)                             ? "eine FIFO (Pipe)"
                     : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "ein Gerät"
                                                                          : "ein Socket";
  return std::string("keine gewöhnliche Datei, sondern ") + kind +
         "; tofspek-fit liest nur gewöhnliche Dateien";
}
