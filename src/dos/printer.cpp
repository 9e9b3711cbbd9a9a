#include "dos/printer.h"

#include "platform/cp437.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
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

constexpr const char* kCupsText = "text/plain;charset=utf-8";

// PostScript and PDF go raw even when they read as text.
bool HasDocumentHeader(std::string_view start) {
  return start.starts_with("%!") || start.starts_with("%PDF");
}

// A byte that makes a job binary: a control byte other than tab, line feed, carriage return
// and form feed.
bool EndsText(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F;
}

// The bytes of one job, kept in an unnamed temporary file rather than in memory, however long
// the job (a whole disk's file, say), until the job is handed over whole; it notes on the way
// whether the job is text.
class JobSpool {
 public:
  JobSpool() {
    file_ = std::tmpfile();
    failed_ = file_ == nullptr;
  }
  ~JobSpool() {
    if (file_) std::fclose(file_);
  }
  JobSpool(const JobSpool&) = delete;
  JobSpool& operator=(const JobSpool&) = delete;

  void Put(uint8_t byte) {
    if (head_.size() < 4) head_ += static_cast<char>(byte);
    if (EndsText(byte)) text_ = false;
    buffer_.push_back(static_cast<char>(byte));
    if (buffer_.size() >= kPiece) Flush();
  }
  // Whether every byte reached the file.
  bool Complete() {
    Flush();
    return !failed_;
  }
  bool IsText() const { return text_ && !HasDocumentHeader(head_); }
  // Hands the bytes to `send` in pieces, in order; false when a read or `send` fails.
  template <typename F>
  bool ForEachPiece(F&& send) {
    if (!Complete() || std::fseek(file_, 0, SEEK_SET) != 0) return false;
    std::vector<char> piece(kPiece);
    for (;;) {
      const size_t n = std::fread(piece.data(), 1, piece.size(), file_);
      if (n > 0 && !send(std::string_view(piece.data(), n))) return false;
      if (n < piece.size()) return !std::ferror(file_);
    }
  }

 private:
  static constexpr size_t kPiece = 65536;
  void Flush() {
    if (!failed_ && !buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      failed_ = true;
    buffer_.clear();
  }
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool text_ = true;
  std::string head_;
  std::vector<char> buffer_;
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
    spool_ = std::make_unique<JobSpool>();
  }
  void Put(uint8_t byte) override {
    if (spool_) spool_->Put(byte);
  }
  int End(bool complete) override {
    inJob_ = false;
    const std::unique_ptr<JobSpool> spool = std::move(spool_);
    if (!complete) return 0;
    if (jobStatus_ != kPrnReadyStatus) return -jobStatus_;
    return spool && Submit(*spool) ? 0 : -kNotReady;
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
  bool Submit(JobSpool& spool) {
    const CupsLibrary* cups = Cups();
    if (!cups || !spool.Complete()) return false;
    cups_dest_t* dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return false;
    std::string name = dest->name;
    cups->freeDests(1, dest);
    int job = cups->createJob(CUPS_HTTP_DEFAULT, name.c_str(), title_.c_str(), 0, nullptr);
    if (job <= 0) return false;
    const bool text = spool.IsText();
    if (cups->startDocument(CUPS_HTTP_DEFAULT, name.c_str(), job, title_.c_str(),
                            text ? kCupsText : CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
      return false;
    const auto send = [&](std::string_view data) {
      return data.empty() || cups->writeRequestData(CUPS_HTTP_DEFAULT, data.data(), data.size()) ==
                                 HTTP_STATUS_CONTINUE;
    };
    CupsTextConverter converter;
    std::string converted;
    bool ok = spool.ForEachPiece([&](std::string_view piece) {
      if (!text) return send(piece);
      converted.clear();
      converter.Add(piece, converted);
      return send(converted);
    });
    if (ok && text) {
      converted.clear();
      converter.Finish(converted);
      ok = send(converted);
    }
    ok = cups->finishDocument(CUPS_HTTP_DEFAULT, name.c_str()) == IPP_STATUS_OK && ok;
    return ok;
  }
  bool inJob_ = false;
  uint8_t jobStatus_ = kNotReady;
  std::string title_;
  std::unique_ptr<JobSpool> spool_;
};

bool IsPrintableText(std::string_view bytes) {
  if (HasDocumentHeader(bytes)) return false;
  for (char ch : bytes)
    if (EndsText(static_cast<unsigned char>(ch))) return false;
  return true;
}

}  // namespace

void CupsTextConverter::Add(std::string_view bytes, std::string& out) {
  size_t start = 0;
  // The runs between control bytes are converted; the control bytes stay what they are, but
  // for the CR of a CR LF, which may end one piece while its LF begins the next.
  for (size_t k = 0; k < bytes.size(); ++k) {
    const char ch = bytes[k];
    if (carriedCr_) {
      carriedCr_ = false;
      if (ch != '\n') out += '\r';
    }
    if (static_cast<unsigned char>(ch) >= 0x20) continue;
    out += platform::Cp437ToUtf8(bytes.substr(start, k - start));
    start = k + 1;
    if (ch == '\r')
      carriedCr_ = true;
    else
      out += ch;
  }
  out += platform::Cp437ToUtf8(bytes.substr(std::min(start, bytes.size())));
}

void CupsTextConverter::Finish(std::string& out) {
  if (carriedCr_) out += '\r';
  carriedCr_ = false;
}

CupsDocument CupsDocumentOf(std::string_view bytes) {
  if (!IsPrintableText(bytes)) return {CUPS_FORMAT_RAW, std::string(bytes)};
  CupsDocument doc{kCupsText, {}};
  doc.data.reserve(bytes.size());
  CupsTextConverter converter;
  converter.Add(bytes, doc.data);
  converter.Finish(doc.data);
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
