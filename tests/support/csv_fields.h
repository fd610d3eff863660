#pragma once

// The fields of one CSV line of tofspek-fit, split at every comma (its file
// names are quoted only where they hold a comma, which the tests avoid).
// An empty last field ends no field: "a,b," gives {"a", "b"}.

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) {
    fields.push_back(field);
  }
  return fields;
}
