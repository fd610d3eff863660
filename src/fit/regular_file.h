#pragma once

#include <string>

// Why path names something that is neither a regular file nor a directory
// (whose own message its reader gives), or "": "keine gewöhnliche Datei,
// sondern eine FIFO (Pipe); …". A FIFO would block a run until some writer
// came, a device might never end. A path that cannot be looked at gives "",
// so that opening it names the system's reason.
std::string notARegularFile(const std::string& path);
