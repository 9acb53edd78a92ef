/*
 * Plays the driver's part in a fuzz run: what it answers through its pointer arguments is decided
 * by bytes taken from the fuzzer's input. InstallFuzzDriver puts the entry points into
 * DriverTable, and StartFuzzDriver sets the input and empties the record before a run. An entry
 * point that takes pointers records what it was given, reads a flags byte, overwrites what the
 * flags select and then records what it left behind. They share one read position with outside
 * callers of FuzzByte and FuzzInt16, so the order of reads decides what a byte of input means.
 */
#include "fuzz_driver.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "driver/driver_table.h"

std::vector<FuzzCall> FuzzCalls;

// Borrowed, not copied: the caller's bytes must stay in place until the last read of the run.
static const uint8_t *InputData;
static size_t InputSize;
static size_t InputUsed;

void StartFuzzDriver(const uint8_t *data, size_t size) {
  InputData = data;
  InputSize = size;
  InputUsed = 0;
  FuzzCalls.clear();
}

// Past the end the position stays at InputSize and zeros come back, so flags and counts read as 0
// and the loops below end.
uint8_t FuzzByte(void) {
  return InputUsed < InputSize ? InputData[InputUsed++] : 0;
}

// Two statements fix the order, low byte first; within one expression the compiler could make the
// two calls in either order. Bytes 34 12 (hex) give 0x1234, and FF FF gives -1.
int16_t FuzzInt16(void) {
  uint16_t low = FuzzByte();
  uint16_t high = FuzzByte();
  return (int16_t)(uint16_t)(low | high << 8);
}

// The + 1 lets a count fill the whole buffer. No zero is added, so the text left behind may have
// no end within the buffer.
static void WriteBytes(char *buffer) {
  int count = FuzzByte() % (ZelTextBufferBytes + 1);
  for (int i = 0; i < count; ++i) buffer[i] = (char)FuzzByte();
}

// Reads a first entry and a count, then the values of that run of entries.
static void WriteEntries(int16_t *entries, int size) {
  // The count's range depends on first, which keeps the run inside the array. With size 20, a
  // first byte of 18 leaves counts 0 to 2; a count byte of 5 then gives 5 % 3 = 2, writing entries
  // 18 and 19.
  int first = FuzzByte() % size;
  int count = FuzzByte() % (size - first + 1);
  for (int i = 0; i < count; ++i) entries[first + i] = FuzzInt16();
}

static void WriteValues(float *values) {
  int first = FuzzByte() % ZelChannelCount;
  int count = FuzzByte() % (ZelChannelCount - first + 1);
  for (int i = 0; i < count; ++i) {
    uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= (uint32_t)FuzzByte() << (8 * b);
    // Copying the bits lets the input produce every float pattern, NaN and infinities included,
    // without a conversion changing it.
    memcpy(&values[first + i], &bits, sizeof bits);
  }
}

// A clear flag consumes no input, so the next item read starts at the very next byte.
static void WriteIf(uint8_t flags, uint8_t flag, int16_t *value) {
  if (flags & flag) *value = FuzzInt16();
}

// The slots of one call: pointers to what it was given, null where unused.
struct Slots {
  // Filled by position in the order of FuzzSlot. The pointers share one type, so two swapped in an
  // initializer would still compile and be recorded under the wrong slot.
  int16_t *At[SlotCount];
};

// Must run before the entry point writes, or Before would hold the answers. The returned reference
// points into FuzzCalls and is good only until the next Record, whose growth may move the
// elements.
static FuzzCall &Record(const char *name, const Slots &slots) {
  // Tested before adding, so 1000 calls are kept and the 1001st aborts.
  if (FuzzCalls.size() >= FuzzCallLimit) {
    fprintf(stderr, "fuzz driver: more than %d calls in one run, the last %s\n",
            (int)FuzzCallLimit, name);
    abort();
  }
  FuzzCalls.emplace_back();
  FuzzCall &call = FuzzCalls.back();
  call.Name = name;
  for (int s = 0; s < SlotCount; ++s)
    if (slots.At[s]) call.Before[s] = *slots.At[s];
  return call;
}

// Reads through the same pointers again, so it belongs after the last write of the call.
static void Finish(FuzzCall &call, const Slots &slots) {
  for (int s = 0; s < SlotCount; ++s)
    if (slots.At[s]) call.After[s] = *slots.At[s];
}

static int16_t ZELAPI FuzzConnect(uint16_t *cardAddress, int16_t *cardHandle) {
  Slots slots = {{nullptr, nullptr, nullptr, nullptr, cardHandle}};
  FuzzCall &call = Record("Zel_Connect", slots);
  call.CardAddress = *cardAddress;
  uint8_t flags = FuzzByte();
  WriteIf(flags, 1, cardHandle);
  Finish(call, slots);
  return 0;
}

static int16_t ZELAPI FuzzInit(int16_t *onlineTable, int16_t *initStatus,
                               int16_t *cardHandle) {
  Slots slots = {{nullptr, nullptr, initStatus, nullptr, cardHandle}};
  FuzzCall &call = Record("Zel_Init", slots);
  memcpy(call.TableBefore, onlineTable, sizeof call.TableBefore);
  uint8_t flags = FuzzByte();
  WriteIf(flags, 1, initStatus);
  if (flags & 2) WriteEntries(onlineTable, ZelUnitCount);
  WriteIf(flags, 4, cardHandle);
  memcpy(call.TableAfter, onlineTable, sizeof call.TableAfter);
  Finish(call, slots);
  return 0;
}

static int16_t ZELAPI FuzzHandleOnly(const char *name, int16_t *cardHandle) {
  Slots slots = {{nullptr, nullptr, nullptr, nullptr, cardHandle}};
  FuzzCall &call = Record(name, slots);
  WriteIf(FuzzByte(), 1, cardHandle);
  Finish(call, slots);
  return 0;
}

static int16_t ZELAPI FuzzDisconnect(int16_t *cardHandle) {
  return FuzzHandleOnly("Zel_Disconnect", cardHandle);
}

static int16_t ZELAPI FuzzPowerOff(int16_t *cardHandle) {
  return FuzzHandleOnly("Zel_PowerOff", cardHandle);
}

static int16_t ZELAPI FuzzTx(int16_t *unitAddress, char *command,
                             int16_t *unitStatus, int16_t *length,
                             int16_t *cardHandle) {
  Slots slots = {{unitAddress, nullptr, unitStatus, length, cardHandle}};
  FuzzCall &call = Record("Zel_Tx", slots);
  // Copies the full buffer, not just up to a zero, so the caller must pass at least
  // ZelTextBufferBytes bytes, however short the command.
  memcpy(call.BufferBefore, command, ZelTextBufferBytes);
  // The order of the writes below is the input's format; moving one changes what saved inputs
  // mean. Flags 5, for example, read two bytes of status, then a count byte and the command bytes,
  // and leave length alone.
  uint8_t flags = FuzzByte();
  WriteIf(flags, 1, unitStatus);
  WriteIf(flags, 2, length);
  if (flags & 4) WriteBytes(command);
  WriteIf(flags, 8, unitAddress);
  WriteIf(flags, 16, cardHandle);
  memcpy(call.BufferAfter, command, ZelTextBufferBytes);
  Finish(call, slots);
  return 0;
}

// Returns at once without waiting, and takes no byte from the input.
static int16_t ZELAPI FuzzDelay(int32_t delay) {
  Slots slots = {{nullptr, nullptr, nullptr, nullptr, nullptr}};
  FuzzCall &call = Record("Zel_DLLDelay", slots);
  call.Delay = delay;
  return 0;
}

static int16_t ZELAPI FuzzTest(int16_t *unitAddress, int16_t *stream,
                               int16_t *unitStatus, int16_t *cardHandle) {
  Slots slots = {{unitAddress, stream, unitStatus, nullptr, cardHandle}};
  FuzzCall &call = Record("Zel_Test", slots);
  uint8_t flags = FuzzByte();
  WriteIf(flags, 1, unitStatus);
  WriteIf(flags, 2, stream);
  WriteIf(flags, 4, unitAddress);
  WriteIf(flags, 8, cardHandle);
  Finish(call, slots);
  return 0;
}

static int16_t ZELAPI FuzzString(int16_t *unitAddress, int16_t *stream,
                                 char *text, int16_t *length,
                                 int16_t *unitStatus, int16_t *cardHandle) {
  Slots slots = {{unitAddress, stream, unitStatus, length, cardHandle}};
  FuzzCall &call = Record("Zel_String", slots);
  memcpy(call.BufferBefore, text, ZelTextBufferBytes);
  uint8_t flags = FuzzByte();
  WriteIf(flags, 1, unitStatus);
  if (flags & 2) WriteBytes(text);
  WriteIf(flags, 4, length);
  WriteIf(flags, 8, unitAddress);
  WriteIf(flags, 16, stream);
  WriteIf(flags, 32, cardHandle);
  memcpy(call.BufferAfter, text, ZelTextBufferBytes);
  Finish(call, slots);
  return 0;
}

// The count slot of Zel_Numeric is the channel count, kept in SlotLength.
static int16_t ZELAPI FuzzNumeric(int16_t *unitAddress, int16_t *stream,
                                  int16_t *count, int16_t *unitStatus,
                                  float *values, int16_t *signals,
                                  int16_t *cardHandle) {
  Slots slots = {{unitAddress, stream, unitStatus, count, cardHandle}};
  FuzzCall &call = Record("Zel_Numeric", slots);
  uint8_t flags = FuzzByte();
  WriteIf(flags, 1, unitStatus);
  if (flags & 2) WriteValues(values);
  if (flags & 4) WriteEntries(signals, ZelChannelCount);
  WriteIf(flags, 8, count);
  WriteIf(flags, 16, unitAddress);
  WriteIf(flags, 32, stream);
  WriteIf(flags, 64, cardHandle);
  // Kept as raw bits so that comparing records works for NaN too, which as a float never equals
  // itself.
  memcpy(call.ValueBits, values, sizeof call.ValueBits);
  memcpy(call.Signals, signals, sizeof call.Signals);
  Finish(call, slots);
  return 0;
}

static int16_t ZELAPI FuzzVersion(char *version) {
  Slots slots = {{nullptr, nullptr, nullptr, nullptr, nullptr}};
  FuzzCall &call = Record("Zel_DLLVersion", slots);
  memcpy(call.BufferBefore, version, ZelTextBufferBytes);
  if (FuzzByte() & 1) WriteBytes(version);
  memcpy(call.BufferAfter, version, ZelTextBufferBytes);
  return 0;
}

// Neither is part of a test run.
static int16_t ZELAPI FuzzCardInUse(void) {
  fprintf(stderr, "fuzz driver: Zel_CardInUse called during a run\n");
  abort();
}

static int16_t ZELAPI FuzzValToByte(int16_t *) {
  fprintf(stderr, "fuzz driver: Zel_ValToByte called\n");
  abort();
}

void InstallFuzzDriver(void) {
  // The entry points are functions of this program, so no library handle goes with them.
  DriverTable.Library = nullptr;
  DriverTable.Zel_Init = FuzzInit;
  DriverTable.Zel_Tx = FuzzTx;
  DriverTable.Zel_Test = FuzzTest;
  DriverTable.Zel_String = FuzzString;
  DriverTable.Zel_Numeric = FuzzNumeric;
  DriverTable.Zel_ValToByte = FuzzValToByte;
  DriverTable.Zel_Connect = FuzzConnect;
  DriverTable.Zel_Disconnect = FuzzDisconnect;
  DriverTable.Zel_CardInUse = FuzzCardInUse;
  DriverTable.Zel_DLLVersion = FuzzVersion;
  DriverTable.Zel_DLLDelay = FuzzDelay;
  DriverTable.Zel_PowerOff = FuzzPowerOff;
}
