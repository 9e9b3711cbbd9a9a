#include "dos/printer.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace dos {
namespace {

constexpr uint8_t kNotReady = kPrnIoError | kPrnTimeout;

class NoPrinter : public Printer {
 public:
  uint8_t Status() override { return kNotReady; }
  void Begin(const std::string&) override {}
  void Put(uint8_t) override {}
  int End(bool) override { return -kNotReady; }
};

// Appends to a host file. Bytes are collected and written in large pieces.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override {
    if (fd_ >= 0) close(fd_);
  }
  uint8_t Status() override { return failed_ ? kNotReady : kPrnReadyStatus; }
  void Begin(const std::string&) override {
    failed_ = false;
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0) failed_ = true;
  }
  void Put(uint8_t byte) override {
    pending_.push_back(static_cast<char>(byte));
    if (pending_.size() >= 4096) Flush();
  }
  // What was sent of an interrupted job stays in the file, as it would stay on paper.
  int End(bool) override {
    Flush();
    if (fd_ >= 0 && close(fd_) != 0) failed_ = true;
    fd_ = -1;
    return failed_ ? -kNotReady : 0;
  }

 private:
  void Flush() {
    size_t done = 0;
    while (fd_ >= 0 && done < pending_.size()) {
      ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
      if (n <= 0) {
        failed_ = true;
        break;
      }
      done += static_cast<size_t>(n);
    }
    pending_.clear();
  }
  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
  std::vector<char> pending_;
};

// The default CUPS destination; the job is handed over whole when it ends, so an interrupted
// print never reaches the printer. Asking the server for every byte would be far too slow:
// during a job the status found at its start holds.
class CupsPrinter : public Printer {
 public:
  uint8_t Status() override {
    if (inJob_) return jobStatus_;
    return Query();
  }
  void Begin(const std::string& title) override {
    jobStatus_ = Query();
    inJob_ = true;
    title_ = title;
    data_.clear();
  }
  void Put(uint8_t byte) override { data_.push_back(static_cast<char>(byte)); }
  int End(bool complete) override {
    inJob_ = false;
    if (!complete) return 0;
    if (jobStatus_ != kPrnReadyStatus) return -jobStatus_;
    return Submit() ? 0 : -kNotReady;
  }

 private:
  static uint8_t Query() {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return kNotReady;
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    bool ready = !accepting || std::strcmp(accepting, "true") == 0;
    cupsFreeDests(1, dest);
    return ready ? kPrnReadyStatus : kNotReady;
  }
  bool Submit() {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return false;
    std::string name = dest->name;
    cupsFreeDests(1, dest);
    int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.c_str(), title_.c_str(), 0, nullptr);
    if (job <= 0) return false;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.c_str(), job, title_.c_str(), CUPS_FORMAT_RAW,
                          1) != HTTP_STATUS_CONTINUE)
      return false;
    bool ok =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, data_.data(), data_.size()) == HTTP_STATUS_CONTINUE;
    ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str()) == IPP_STATUS_OK && ok;
    return ok;
  }
  bool inJob_ = false;
  uint8_t jobStatus_ = kNotReady;
  std::string title_;
  std::vector<char> data_;
};

}  // namespace

bool ValidPrinterSetting(std::string_view s) {
  return s == "cups" || s == "none" || (s.rfind("file:", 0) == 0 && s.size() > 5);
}

std::unique_ptr<Printer> MakePrinter(std::string_view setting, std::string* error) {
  if (!ValidPrinterSetting(setting)) {
    if (error) *error = "lpt1 is cups, file:PATH or none, not \"" + std::string(setting) + "\"";
    return nullptr;
  }
  if (setting == "cups") return std::make_unique<CupsPrinter>();
  if (setting == "none") return std::make_unique<NoPrinter>();
  return std::make_unique<FilePrinter>(std::string(setting.substr(5)));
}

}  // namespace dos
