#pragma once
// GIF files read through the DOS services, for the picture viewer's decoder.

#include <string>
#include <string_view>

#include "dos/dos.h"
#include "external/gif_decoder.h"

namespace external {

// The GIF error code of a DOS error number: the critical-error code for a drive-level failure,
// else 100 plus the number.
int GifErrorOfDos(int dosError);

class GifDosFile : public GifInput {
 public:
  GifDosFile(dos::Dos& dos, std::string_view name) : dos_(dos), name_(name) {}
  ~GifDosFile() override;
  GifDosFile(const GifDosFile&) = delete;
  GifDosFile& operator=(const GifDosFile&) = delete;

  bool Open(int& error) override;
  bool Read(uint8_t* buffer, size_t size, size_t& got, int& error) override;
  bool Close(int& error) override;

 private:
  dos::Dos& dos_;
  std::string name_;
  int fd_ = -1;
};

// ShowGif on a DOS file name.
int ShowGifFile(GifWork& work, dos::Dos& dos, std::string_view name, const GifScreen& screen,
                const GifParams& params);

}  // namespace external
