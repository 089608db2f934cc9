// One body for every row conversion: decode each pixel of the source layout to floats, move
// it between the BGRA and the Y/Cb/Cr spaces, encode it in the destination layout. Each
// pairing of layouts is one instantiation; the loop has no branch inside and is left to the
// compiler to vectorise.
#pragma once

#include "imaging/KernelNamespace.h"

#include <cstddef>

#include "imaging/ChannelCoding.h"
#include "imaging/ColourMatrices.h"
#include "imaging/RowConversions.h"

namespace hximaging {
inline namespace HX_IMAGING_KERNELS {

enum class Space { BGRA, YCC601, YCC709 };

// Storage of four channels, in memory order, and the colour space they hold.
template <class C0, class C1, class C2, class C3, Space S> struct Layout {
  using T = typename C0::Storage;
  static constexpr Space space = S;
  using Ch0 = C0;
  using Ch1 = C1;
  using Ch2 = C2;
  using Ch3 = C3;
};

using BGRAFloatLayout = Layout<FloatChannel, FloatChannel, FloatChannel, FloatChannel, Space::BGRA>;
using BGRA16Layout = Layout<Full16, Full16, Full16, Full16, Space::BGRA>;
using BGRA8Layout = Layout<Full8, Full8, Full8, Full8, Space::BGRA>;
using VUYA601FloatLayout =
    Layout<FloatChannel, FloatChannel, FloatChannel, FloatChannel, Space::YCC601>;
using VUYA709FloatLayout =
    Layout<FloatChannel, FloatChannel, FloatChannel, FloatChannel, Space::YCC709>;
using VUYA601_16Layout = Layout<Chroma16, Chroma16, Luma16, Full16, Space::YCC601>;
using VUYA601_8Layout = Layout<Chroma8, Chroma8, Luma8, Full8, Space::YCC601>;
using VUYA709_8Layout = Layout<Chroma8, Chroma8, Luma8, Full8, Space::YCC709>;

// Four floats in the layout's own channel order: B, G, R, A or V (Cr), U (Cb), Y, A.
struct Pixel {
  float c0, c1, c2, c3;
};

template <class L> inline Pixel loadPixel(const typename L::T *p) {
  return {L::Ch0::toFloat(p[0]), L::Ch1::toFloat(p[1]), L::Ch2::toFloat(p[2]),
          L::Ch3::toFloat(p[3])};
}

template <class L> inline void storePixel(Pixel v, typename L::T *p) {
  p[0] = L::Ch0::fromFloat(v.c0);
  p[1] = L::Ch1::fromFloat(v.c1);
  p[2] = L::Ch2::fromFloat(v.c2);
  p[3] = L::Ch3::fromFloat(v.c3);
}

template <Space S> inline Pixel yccToBGRA(Pixel v) {
  const Rgb rgb = decode(S == Space::YCC601 ? kInverse601 : kInverse709, {v.c2, v.c1, v.c0});
  return {rgb.b, rgb.g, rgb.r, v.c3};
}

template <Space S> inline Pixel bgraToYcc(Pixel v) {
  const Ycc ycc = encode(S == Space::YCC601 ? kForward601 : kForward709, {v.c2, v.c1, v.c0});
  return {ycc.cr, ycc.cb, ycc.y, v.c3};
}

// Between two spaces; Y/Cb/Cr of one matrix to the other passes through BGRA, so that the
// result equals converting to BGRA first and then from it.
template <Space From, Space To> inline Pixel changeSpace(Pixel v) {
  if constexpr (From == To)
    return v;
  else if constexpr (To == Space::BGRA)
    return yccToBGRA<From>(v);
  else if constexpr (From == Space::BGRA)
    return bgraToYcc<To>(v);
  else
    return bgraToYcc<To>(yccToBGRA<From>(v));
}

template <class In, class Out>
void convertRow(const void *__restrict source, void *__restrict destination, std::size_t width) {
  const typename In::T *__restrict s = static_cast<const typename In::T *>(source);
  typename Out::T *__restrict d = static_cast<typename Out::T *>(destination);
  for (std::size_t x = 0; x < width; ++x)
    storePixel<Out>(changeSpace<In::space, Out::space>(loadPixel<In>(s + 4 * x)), d + 4 * x);
}

// The three conversions of one format.
template <class L> constexpr RowSet rowSetOf(int32_t number) {
  return {number, &convertRow<L, BGRAFloatLayout>, &convertRow<L, VUYA601FloatLayout>,
          &convertRow<BGRAFloatLayout, L>};
}

} // namespace HX_IMAGING_KERNELS
} // namespace hximaging
