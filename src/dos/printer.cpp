#include "dos/printer.h"

#include "platform/cp437.h"

#include <cups/cups.h>
#include <dlfcn.h>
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

// The printing library, loaded when the first print or status query needs it rather than at
// start: it brings a few dozen libraries of its own with it, which every start would pay for.
// Null when it cannot be loaded (the printer is then not ready).
struct CupsLibrary {
  decltype(&cupsGetNamedDest) getNamedDest = nullptr;
  decltype(&cupsGetOption) getOption = nullptr;
  decltype(&cupsFreeDests) freeDests = nullptr;
  decltype(&cupsCreateJob) createJob = nullptr;
  decltype(&cupsStartDocument) startDocument = nullptr;
  decltype(&cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&cupsFinishDocument) finishDocument = nullptr;
};

template <typename F>
bool Bind(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

const CupsLibrary* Cups() {
  static const CupsLibrary* loaded = [] {
    static CupsLibrary api;
    void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return static_cast<const CupsLibrary*>(nullptr);
    bool ok = Bind(lib, "cupsGetNamedDest", api.getNamedDest) &&
              Bind(lib, "cupsGetOption", api.getOption) &&
              Bind(lib, "cupsFreeDests", api.freeDests) &&
              Bind(lib, "cupsCreateJob", api.createJob) &&
              Bind(lib, "cupsStartDocument", api.startDocument) &&
              Bind(lib, "cupsWriteRequestData", api.writeRequestData) &&
              Bind(lib, "cupsFinishDocument", api.finishDocument);
    return ok ? static_cast<const CupsLibrary*>(&api) : nullptr;
  }();
  return loaded;
}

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
    const CupsLibrary* cups = Cups();
    if (!cups) return kNotReady;
    cups_dest_t* dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return kNotReady;
    const char* accepting =
        cups->getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    bool ready = !accepting || std::strcmp(accepting, "true") == 0;
    cups->freeDests(1, dest);
    return ready ? kPrnReadyStatus : kNotReady;
  }
  bool Submit() {
    const CupsLibrary* cups = Cups();
    if (!cups) return false;
    cups_dest_t* dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return false;
    std::string name = dest->name;
    cups->freeDests(1, dest);
    int job = cups->createJob(CUPS_HTTP_DEFAULT, name.c_str(), title_.c_str(), 0, nullptr);
    if (job <= 0) return false;
    const CupsDocument doc = CupsDocumentOf(std::string_view(data_.data(), data_.size()));
    if (cups->startDocument(CUPS_HTTP_DEFAULT, name.c_str(), job, title_.c_str(),
                            doc.format.c_str(), 1) != HTTP_STATUS_CONTINUE)
      return false;
    bool ok = cups->writeRequestData(CUPS_HTTP_DEFAULT, doc.data.data(), doc.data.size()) ==
              HTTP_STATUS_CONTINUE;
    ok = cups->finishDocument(CUPS_HTTP_DEFAULT, name.c_str()) == IPP_STATUS_OK && ok;
    return ok;
  }
  bool inJob_ = false;
  uint8_t jobStatus_ = kNotReady;
  std::string title_;
  std::vector<char> data_;
};

bool IsPrintableText(std::string_view bytes) {
  if (bytes.starts_with("%!") || bytes.starts_with("%PDF")) return false;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

CupsDocument CupsDocumentOf(std::string_view bytes) {
  if (!IsPrintableText(bytes)) return {CUPS_FORMAT_RAW, std::string(bytes)};
  CupsDocument doc{"text/plain;charset=utf-8", {}};
  doc.data.reserve(bytes.size());
  size_t start = 0;
  // The runs between control bytes are converted; the control bytes stay what they are.
  for (size_t k = 0; k <= bytes.size(); ++k) {
    if (k < bytes.size() && static_cast<unsigned char>(bytes[k]) >= 0x20) continue;
    doc.data += platform::Cp437ToUtf8(bytes.substr(start, k - start));
    if (k < bytes.size()) {
      const bool crlf = bytes[k] == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n';
      if (!crlf) doc.data += bytes[k];
    }
    start = k + 1;
  }
  return doc;
}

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
