// Small pictures of the folder's pictures for the listing, each read as the studio opens a
// picture and reduced as a fit view is, kept while the file stays as it was.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "studio/studio_engine.h"

namespace kuv::studio {

// A thumbnail fits within side x side, side at most kLargestThumbnailSide; the cache keeps at
// most kThumbnailBytesKept bytes of them, the oldest going first.
constexpr int kLargestThumbnailSide = 256;
constexpr std::size_t kThumbnailBytesKept = std::size_t{32} << 20;

struct ThumbnailRequest {
  std::string name;  // a name of the picture listing
  int side = 128;    // 1..kLargestThumbnailSide
};

struct Thumbnail {
  int width = 0;
  int height = 0;
  int sourceWidth = 0;  // the picture's own size
  int sourceHeight = 0;
  std::string pixels;  // width x height x 3 bytes, R, G, B
};

// The thumbnails made so far, by name, side, and the file's size and time of change.
class ThumbnailCache {
 public:
  std::shared_ptr<const Thumbnail> find(const std::string& key) const;
  void keep(const std::string& key, std::shared_ptr<const Thumbnail> thumbnail);

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<const Thumbnail>> kept_;
  std::deque<std::string> order_;  // oldest first
  std::size_t bytes_ = 0;
};

// The picture `request.name` of the listing, reduced by the fit view's rule to fit within
// side x side (never stretched, so up to twice that). Holds a render slot while it reads one.
// Throws StudioRefusal 404 for a name not listed, 400 for a side out of range, and RunEnd with
// kuv's message for a picture that can't be read.
std::shared_ptr<const Thumbnail> pictureThumbnail(const Studio& studio, ThumbnailCache& cache,
                                                  const ThumbnailRequest& request);

}  // namespace kuv::studio
