/*
 * Rebuilds the card search from a run's calls. ConnectAddress, ConnectHandle and InitStatus each
 * recognise one kind of call and leave their output alone when they return false; SearchFromCalls
 * uses them to build the attempts and the table, which OnlineUnits and CardFound then read.
 */
#include "search_map.h"

bool ConnectAddress(const CallRecord &call, uint16_t &address) {
  if (call.Entry != Zel_ConnectIndex || call.BytesBefore(ZelArgCardAddress).empty()) return false;
  address = (uint16_t)call.ValueBefore(ZelArgCardAddress);
  return true;
}

bool ConnectHandle(const CallRecord &call, int16_t &handle) {
  if (call.Entry != Zel_ConnectIndex || !call.Returned || call.BytesAfter(ZelArgCardHandle).empty())
    return false;
  handle = call.ValueAfter(ZelArgCardHandle);
  return true;
}

bool InitStatus(const CallRecord &call, int16_t &status) {
  if (call.Entry != Zel_InitIndex || !call.Returned || call.BytesAfter(ZelArgInitStatus).empty())
    return false;
  status = call.ValueAfter(ZelArgInitStatus);
  return true;
}

SearchRecord SearchFromCalls(const std::vector<CallRecord> &calls, bool lastStopped) {
  SearchRecord record;
  size_t counted = lastStopped && !calls.empty() ? calls.size() - 1 : calls.size();
  // Goes over all calls, the stopped last one included, since being entered is enough here; the
  // loop below stops at counted.
  for (const CallRecord &call : calls)
    if (call.Entry == Zel_InitIndex) record.InitEntered = true;
  for (size_t i = 0; i < counted; ++i) {
    const CallRecord &call = calls[i];
    SearchAttempt attempt;
    if (ConnectAddress(call, attempt.Address) && ConnectHandle(call, attempt.Handle)) {
      record.Attempts.push_back(attempt);
    } else if (InitStatus(call, attempt.InitStatus)) {
      // A Zel_Init with no connection before it has no attempt to complete, but its table is still
      // taken.
      if (!record.Attempts.empty()) {
        record.Attempts.back().Initialised = true;
        record.Attempts.back().InitStatus = attempt.InitStatus;
      }
      record.TableSeen = true;
      std::vector<int16_t> table = Int16List(call.BytesAfter(ZelArgOnlineTable));
      // Bounded by both sizes: a shorter table leaves the remaining entries as they were.
      for (size_t entry = 0; entry < table.size() && entry < record.UnitTable.size(); ++entry)
        record.UnitTable[entry] = table[entry];
    }
  }
  return record;
}

std::vector<int> OnlineUnits(const SearchRecord &record) {
  std::vector<int> units;
  for (int entry = 0; entry < ZelUnitCount; ++entry)
    if (record.UnitTable[entry] != 0) units.push_back(entry + 1);
  return units;
}

bool CardFound(const SearchRecord &record) {
  if (record.Attempts.empty()) return false;
  // Earlier attempts don't count: statuses 3 and then 0 mean found, 0 and then 3 mean not found.
  const SearchAttempt &last = record.Attempts.back();
  return last.Initialised && last.InitStatus == 0;
}
