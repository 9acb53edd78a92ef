/*
 * Finds the inserts by scanning, then splices the file in by position, so a % within the file's
 * name is never expanded.
 */
#include "system_text.h"

std::string WithFileInsert(const std::string &message, const std::string &file) {
  size_t insert = message.find("%1");
  if (insert == std::string::npos || message.find("%1", insert + 2) != std::string::npos)
    return message;
  // "%1 in %2" returns unchanged here because of %2; "100% of %1" passes.
  for (size_t at = message.find('%'); at != std::string::npos; at = message.find('%', at + 1))
    if (at != insert && at + 1 < message.size() && message[at + 1] >= '1' && message[at + 1] <= '9')
      return message;
  return message.substr(0, insert) + file + message.substr(insert + 2);
}
