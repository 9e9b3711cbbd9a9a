#pragma once
// LPT1: the printer behind the printer services, chosen by the `lpt1` setting:
//   cups       libcups: the default destination, one job per print; ready when a default
//              destination exists and accepts jobs
//   file:PATH  bytes appended to the host file PATH; always ready
//   none       no port: never ready

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dos {

// Status bits as the printer BIOS returns them.
enum PrinterStatusBit : uint8_t {
  kPrnTimeout = 0x01,
  kPrnIoError = 0x08,
  kPrnSelected = 0x10,
  kPrnOutOfPaper = 0x20,
  kPrnAck = 0x40,
  kPrnNotBusy = 0x80,
};
constexpr uint8_t kPrnErrorBits = 0x29;    // time-out, I/O error, out of paper
constexpr uint8_t kPrnReadyStatus = 0x90;  // not busy, selected
constexpr int kPrnPortReady = 223;         // the status register of a ready printer

class Printer {
 public:
  virtual ~Printer() = default;
  // The BIOS status byte (kPrnReadyStatus when ready).
  virtual uint8_t Status() = 0;
  // The status register (kPrnPortReady when ready).
  int PortStatus() { return Status() == kPrnReadyStatus ? kPrnPortReady : 0x87; }
  // One print job: Begin, bytes, End. End(true) hands the job over (0 on success, else the
  // negated status byte); End(false) drops what was sent of an interrupted job where the
  // printer can (a file printer keeps the bytes, as paper would).
  virtual void Begin(const std::string& title) = 0;
  virtual void Put(uint8_t byte) = 0;
  virtual int End(bool complete) = 0;
};

// What a CUPS job carries for the bytes of one print. Text (no control bytes but tab, line
// feed, carriage return and form feed, and no PostScript or PDF header) goes as UTF-8 text,
// converted from code page 437 with each CR LF made a line feed, so that any printer of today
// prints it; anything else (PostScript, PCL, binary) goes raw, as a DOS port would send it.
struct CupsDocument {
  std::string format;  // a CUPS document format
  std::string data;
};
CupsDocument CupsDocumentOf(std::string_view bytes);

// The text conversion of CupsDocumentOf piece by piece, for a job too long to hold whole: the
// pieces in order to Add, then Finish. A CR that ends one piece and the LF that begins the
// next are one CR LF.
class CupsTextConverter {
 public:
  void Add(std::string_view bytes, std::string& out);
  void Finish(std::string& out);

 private:
  bool carriedCr_ = false;
};

// The printer of an `lpt1` setting. A malformed setting gives nullptr and the reason in
// `error`.
std::unique_ptr<Printer> MakePrinter(std::string_view setting, std::string* error = nullptr);
// Whether a setting is one of the three forms.
bool ValidPrinterSetting(std::string_view setting);

}  // namespace dos
