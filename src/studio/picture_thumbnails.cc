// Thumbnails of the listing, made one render slot at a time and kept by the file's state.
#include "studio/picture_thumbnails.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "host/file_identity.h"
#include "studio/picture_reduction.h"
#include "studio/render_slot.h"
#include "studio/studio_picture.h"
#include "studio/studio_refusal.h"

namespace kuv::studio {

std::shared_ptr<const Thumbnail> ThumbnailCache::find(const std::string& key) const {
  const std::lock_guard<std::mutex> hold(lock_);
  const auto found = kept_.find(key);
  return found == kept_.end() ? nullptr : found->second;
}

void ThumbnailCache::keep(const std::string& key, std::shared_ptr<const Thumbnail> thumbnail) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (kept_.count(key) != 0) {
    return;
  }
  bytes_ += thumbnail->pixels.size();
  kept_.emplace(key, std::move(thumbnail));
  order_.push_back(key);
  while (bytes_ > kThumbnailBytesKept && order_.size() > 1) {
    const auto oldest = kept_.find(order_.front());
    bytes_ -= oldest->second->pixels.size();
    kept_.erase(oldest);
    order_.pop_front();
  }
}

namespace {

// The name, the side and what the host says of the file: a picture written anew gets a
// thumbnail anew. The host's version, not std::filesystem's: that reads some narrow names
// otherwise than kuv on Windows and times files there in whole seconds.
std::string keyOf(const std::string& path, const ThumbnailRequest& request) {
  const std::optional<FileVersion> version = fileVersionOf(path);
  std::string key = request.name + '\n' + std::to_string(request.side);
  if (version) {
    key += '\n' + std::to_string(version->volume) + '\n' + std::to_string(version->file) + '\n' +
           std::to_string(version->size) + '\n' + std::to_string(version->changedSeconds) + '\n' +
           std::to_string(version->changedTicks);
  }
  return key;
}

}  // namespace

std::shared_ptr<const Thumbnail> pictureThumbnail(const Studio& studio, ThumbnailCache& cache,
                                                  const ThumbnailRequest& request) {
  if (request.side < 1 || request.side > kLargestThumbnailSide) {
    throw StudioRefusal{400, "thumbnail: side must be a whole number from 1 to " +
                                 std::to_string(kLargestThumbnailSide)};
  }
  const std::vector<std::string> names = pictureNames(studio.folder);
  if (std::find(names.begin(), names.end(), request.name) == names.end()) {
    throw StudioRefusal{404, "no picture " + request.name + " in the listing"};
  }
  const std::string path = studio.folder + request.name;
  const std::string key = keyOf(path, request);
  if (std::shared_ptr<const Thumbnail> kept = cache.find(key)) {
    return kept;
  }
  const RenderSlot slot(studio);
  const StudioPicture picture = readPicture(path);
  const int factor = fitFactor(picture.geometry, request.side, request.side);
  const ReducedSize size = reducedSize(picture.geometry, factor);
  const std::vector<std::uint8_t> pixels =
      factor == 1 ? picture.pixels : reducePixels(picture.pixels, picture.geometry, factor);
  auto made = std::make_shared<const Thumbnail>(
      Thumbnail{size.width, size.height, picture.geometry.width, picture.geometry.height,
                std::string(pixels.begin(), pixels.end())});
  cache.keep(key, made);
  return made;
}

}  // namespace kuv::studio
