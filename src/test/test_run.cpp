#include "test/test_run.h"

#include <string.h>

#include "driver/driver_arguments.h"
#include "driver/driver_table.h"
#include "test/card_search.h"
#include "test/reading_format.h"
#include "test/report_line_text.h"

int16_t UnitStatus;
float ChannelValues[ZelChannelCount];
int16_t ChannelSignals[ZelChannelCount];

enum {
  DriverDelay = 300,  // pause before the streams are read
};

static const char CommandText[] = "RE;SE;ST;TR";

// The buffers and 16-bit values of one run, all passed to the driver by address.
struct RunValues {
  char Value[ZelTextBufferBytes];    // stream 3 text, readings, version text
  char Command[ZelTextBufferBytes];  // the command sent to the unit
  int16_t CommandLength;
  int16_t Stream;
  int16_t TextLength;
  int16_t ChannelTotal;
};

static void WriteFixedLine(ReportDevice deviceContext, const char *text) {
  ReportLineText line;
  StartReportLine(&line);
  AppendLineText(&line, text);
  WriteReportLine(deviceContext, line.Text);
}

// "<text><value>,": the shape of every status line.
static void WriteStatusLine(ReportDevice deviceContext, const char *text,
                            int value) {
  ReportLineText line;
  StartReportLine(&line);
  AppendLineText(&line, text);
  AppendLineDecimal(&line, value);
  AppendLineText(&line, ",");
  WriteReportLine(deviceContext, line.Text);
}

// "ZELTEST Stream 3 Return Stat=1,": what Zel_Test said of stream.
static void WriteStreamStatusLine(ReportDevice deviceContext, int stream) {
  ReportLineText line;
  StartReportLine(&line);
  AppendLineText(&line, "ZELTEST Stream ");
  AppendLineDecimal(&line, stream);
  AppendLineText(&line, " Return Stat=");
  AppendLineDecimal(&line, UnitStatus);
  AppendLineText(&line, ",");
  WriteReportLine(deviceContext, line.Text);
}

static void WriteCardFoundLine(ReportDevice deviceContext) {
  ReportLineText line;
  StartReportLine(&line);
  AppendLineText(&line, "Found ZEL Adaptor Card @");
  AppendLineHex4(&line, CardAddress);
  WriteReportLine(deviceContext, line.Text);
}

static void WriteUnitFoundLine(ReportDevice deviceContext) {
  ReportLineText line;
  StartReportLine(&line);
  AppendLineText(&line, "Found ZEL at Address ");
  AppendLineDecimal(&line, UnitAddress);
  WriteReportLine(deviceContext, line.Text);
}

// The command text as the driver left it, cut where needed so that the
// length and status after it always fit on the line.
static void WriteCommandSentLine(ReportDevice deviceContext, RunValues *run) {
  ReportLineText tail;
  StartReportLine(&tail);
  AppendLineText(&tail, ", Len=");
  AppendLineDecimal(&tail, run->CommandLength);
  AppendLineText(&tail, ", Stat=");
  AppendLineDecimal(&tail, UnitStatus);
  AppendLineText(&tail, ",");

  ReportLineText line;
  StartReportLine(&line);
  AppendLineText(&line, "ZELTX Sent Command=");
  AppendDriverText(&line, run->Command, ZelTextBufferBytes, tail.Length);
  AppendLineText(&line, tail.Text);
  WriteReportLine(deviceContext, line.Text);
}

static void SendCommand(ReportDevice deviceContext, RunValues *run) {
  memset(run->Command, 0, sizeof run->Command);
  memcpy(run->Command, CommandText, sizeof CommandText);
  run->CommandLength = (int16_t)(sizeof CommandText - 1);
  DriverTable.Zel_Tx(&UnitAddress, run->Command, &UnitStatus,
                     &run->CommandLength, &CardHandle);
  WriteCommandSentLine(deviceContext, run);
}

static void TestStream(RunValues *run, int16_t stream) {
  run->Stream = stream;
  DriverTable.Zel_Test(&UnitAddress, &run->Stream, &UnitStatus, &CardHandle);
}

// Exactly 12 characters: zero bytes show as spaces, the rest is cut off.
static void MakeStreamText(char *text) {
  for (int index = 0; index < ZelStreamTextShown; ++index) {
    if (text[index] == 0) text[index] = ' ';
  }
  text[ZelStreamTextShown] = 0;
}

static void ReadStreamText(ReportDevice deviceContext, RunValues *run) {
  run->TextLength = ZelStreamTextShown + 1;
  memset(run->Value, 0, sizeof run->Value);
  DriverTable.Zel_String(&UnitAddress, &run->Stream, run->Value,
                         &run->TextLength, &UnitStatus, &CardHandle);
  MakeStreamText(run->Value);
  ReportLineText line;
  StartReportLine(&line);
  AppendLineText(&line, "ZELSTRING Stat=");
  AppendLineDecimal(&line, UnitStatus);
  AppendLineText(&line, ", Str=");
  AppendLineText(&line, run->Value);
  AppendLineText(&line, ",");
  WriteReportLine(deviceContext, line.Text);
}

// "Chan1=1.5, Sig=0," or "Chan20=ERROR, Sig=128,": the channel counted
// from 1. Negative codes are valid.
// The reading is copied as its bit pattern, never loaded as a float: a
// driver may return with x87 exceptions unmasked, and loading a signalling
// NaN would then end the program (tests/target/run keeps the run free of
// floating-point instructions).
static void WriteChannelLine(ReportDevice deviceContext, RunValues *run, int channel) {
  int16_t signal = ChannelSignals[channel];
  ReportLineText line;
  StartReportLine(&line);
  AppendLineText(&line, "Chan");
  AppendLineDecimal(&line, channel + 1);
  AppendLineText(&line, "=");
  if (signal >= ZelInvalidSignal) {
    AppendLineText(&line, "ERROR");
  } else {
    uint32_t readingBits;
    memcpy(&readingBits, &ChannelValues[channel], sizeof readingBits);
    FormatReading(readingBits, run->Value);
    AppendLineText(&line, run->Value);
  }
  AppendLineText(&line, ", Sig=");
  AppendLineDecimal(&line, signal);
  AppendLineText(&line, ",");
  WriteReportLine(deviceContext, line.Text);
}

static void ReadChannels(ReportDevice deviceContext, RunValues *run) {
  run->ChannelTotal = ZelChannelCount;
  DriverTable.Zel_Numeric(&UnitAddress, &run->Stream, &run->ChannelTotal,
                          &UnitStatus, ChannelValues, ChannelSignals,
                          &CardHandle);
  WriteStatusLine(deviceContext, "ZELNUMERIC Stat=", UnitStatus);
  for (int shown = 0; shown < ZelShownChannelCount; ++shown)
    WriteChannelLine(deviceContext, run, ZelShownChannels[shown]);
}

// From the command to the readings; returns when the connection may close.
static void TestUnit(ReportDevice deviceContext, RunValues *run) {
  SendCommand(deviceContext, run);
  if (UnitStatus != 0) return;
  DriverTable.Zel_DLLDelay(DriverDelay);
  TestStream(run, ZelStringStream);
  WriteStreamStatusLine(deviceContext, ZelStringStream);
  if (UnitStatus == 1) ReadStreamText(deviceContext, run);
  TestStream(run, ZelNumericStream);
  WriteStreamStatusLine(deviceContext, ZelNumericStream);
  if (UnitStatus == 1) ReadChannels(deviceContext, run);
}

static void TestCard(ReportDevice deviceContext, RunValues *run) {
  WriteCardFoundLine(deviceContext);
  // The discovery's result is kept in UnitStatus on purpose, as the program
  // has always done: drivers are handed UnitStatus by address and so see 1
  // in it on entry to Zel_Tx; a separate variable would change what they see.
  UnitStatus = (int16_t)FindUnitToTest();
  if (UnitStatus == 0) {
    WriteFixedLine(deviceContext, "ERROR - No ZELs Online");
  } else {
    WriteUnitFoundLine(deviceContext);
    TestUnit(deviceContext, run);
  }
  DriverTable.Zel_PowerOff(&CardHandle);
  DriverTable.Zel_Disconnect(&CardHandle);
}

// The version text, cut to what is left of the line.
static void WriteVersionLine(ReportDevice deviceContext, RunValues *run) {
  memset(run->Value, 0, sizeof run->Value);
  DriverTable.Zel_DLLVersion(run->Value);
  ReportLineText line;
  StartReportLine(&line);
  AppendLineText(&line, "DLL Version = ");
  AppendDriverText(&line, run->Value, ZelTextBufferBytes, 0);
  WriteReportLine(deviceContext, line.Text);
}

void RunDriverSequence(ReportDevice deviceContext) {
  RunValues run;
  memset(&run, 0, sizeof run);
  WriteFixedLine(deviceContext, "Searching for ZEL Adaptor Card, Please Wait...");
  // All entries set to 1, not 0, before every search, as the program has
  // always done: Zel_Init may write only some entries, and a driver that
  // writes none leaves every unit marked online, so unit 1 is tested.
  for (int entry = 0; entry < ZelUnitCount; ++entry) OnlineTable[entry] = 1;
  if (FindAdaptorCard()) {
    TestCard(deviceContext, &run);
  } else {
    WriteFixedLine(deviceContext, "ERROR - Could Not Locate ZEL Adaptor Card");
  }
  WriteVersionLine(deviceContext, &run);
}
