/*
 * Copies samples between arrays with arbitrary byte strides and four-channel pictures, reordering
 * the channels on the way. The two public functions choose the sample type at run time and run the
 * copy template for it, which walks the array by its strides and the picture row by row. Only the
 * height and width are checked, and only on the way in; the caller answers for the channel count,
 * the strides and the memory behind data.
 */
#include "python/ArrayPicture.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace rgbcurves::python {
namespace {

// The array's element at a byte offset; memcpy, since a view of a packed record may be
// unaligned.
template <typename T> T load(const uint8_t *at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T> void store(uint8_t *at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// Picture channels are blue, green, red, alpha; red's array channel is 0 in RGB order.
constexpr int kBlue[2] = {2, 0};
// Green is channel 1 in both orders and needs no table. In RGB order with one-byte samples side by
// side, blue is read from byte 2 and red from byte 0.
constexpr int kRed[2] = {0, 2};

template <typename T> void copyIn(const ArrayView &array, ChannelOrder order, Picture &picture) {
  const int o = order == ChannelOrder::Rgb ? 0 : 1;
  const auto *base = static_cast<const uint8_t *>(array.data);
  const int64_t c = array.strides[2];
  for (int32_t y = 0; y < picture.height; ++y) {
    T *out = reinterpret_cast<T *>(picture.row(y));
    const uint8_t *in = base + y * array.strides[0];
    // Strides are added as signed numbers, so a flipped view, whose data points at its first
    // element and whose stride is negative, is walked backwards through memory.
    for (int32_t x = 0; x < picture.width; ++x, in += array.strides[1], out += 4) {
      out[0] = load<T>(in + kBlue[o] * c);
      out[1] = load<T>(in + c);
      out[2] = load<T>(in + kRed[o] * c);
      out[3] = array.channels == 4 ? load<T>(in + 3 * c) : opaque<T>();
    }
  }
}

// The size comes from the picture, so the array must have at least its rows and columns.
template <typename T>
void copyOut(const Picture &picture, const ArrayView &array, ChannelOrder order) {
  const int o = order == ChannelOrder::Rgb ? 0 : 1;
  auto *base = static_cast<uint8_t *>(array.data);
  const int64_t c = array.strides[2];
  for (int32_t y = 0; y < picture.height; ++y) {
    const T *in = reinterpret_cast<const T *>(picture.row(y));
    uint8_t *out = base + y * array.strides[0];
    for (int32_t x = 0; x < picture.width; ++x, out += array.strides[1], in += 4) {
      store<T>(out + kBlue[o] * c, in[0]);
      store<T>(out + c, in[1]);
      store<T>(out + kRed[o] * c, in[2]);
      // In a three-channel array the place after red or blue is normally the next pixel's first
      // sample, which a written alpha would overwrite.
      if (array.channels == 4)
        store<T>(out + 3 * c, in[3]);
    }
  }
}

} // namespace

PixelFormatCode formatOf(SampleType type) {
  switch (type) {
  case SampleType::UInt8:
    return kPixelFormatBGRA_8;
  case SampleType::UInt16:
    return kPixelFormatBGRA_16;
  case SampleType::Float32:
    break;
  }
  return kPixelFormatBGRA_Float;
}

Picture pictureFromArray(const ArrayView &array, ChannelOrder order) {
  if (array.height < 1 || array.width < 1)
    throw std::invalid_argument("the image is " + std::to_string(array.height) + "x" +
                                std::to_string(array.width) +
                                ": expected at least one row and one column");
  // The picture's sizes are int32_t; this check comes before the casts below, which would
  // otherwise cut a larger size short.
  constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
  if (array.height > kLargest || array.width > kLargest)
    throw std::invalid_argument("the image is " + std::to_string(array.height) + "x" +
                                std::to_string(array.width) +
                                ": a frame holds at most 2147483647 rows and columns");
  Picture picture(int32_t(array.width), int32_t(array.height), formatOf(array.type));
  switch (array.type) {
  case SampleType::UInt8:
    copyIn<uint8_t>(array, order, picture);
    break;
  case SampleType::UInt16:
    copyIn<uint16_t>(array, order, picture);
    break;
  case SampleType::Float32:
    copyIn<float>(array, order, picture);
    break;
  }
  return picture;
}

// The array's type decides how the picture's rows are reinterpreted, so it must be the type the
// picture was made with.
void pictureToArray(const Picture &picture, const ArrayView &array, ChannelOrder order) {
  switch (array.type) {
  case SampleType::UInt8:
    copyOut<uint8_t>(picture, array, order);
    break;
  case SampleType::UInt16:
    copyOut<uint16_t>(picture, array, order);
    break;
  case SampleType::Float32:
    copyOut<float>(picture, array, order);
    break;
  }
}

} // namespace rgbcurves::python
