#pragma once

#include <string>

// How a status text is worded. The dialogue tells the user in sentences of
// their own; tofspek-fit gives the reason after the file's name, as a clause
// that starts in lower case and has no end mark. Both programs take their
// texts from the same functions, so that a reason is worded in one place.
enum class MessageForm {
  Sentence,  // for the dialogue: capitalised, with its end mark where it has one
  Clause,    // for tofspek-fit's reasons: lower case, no end mark
};

// clause with its first letter in upper case; clauses start with an ASCII
// letter.
std::string capitalised(std::string clause);
