// Row definitions of the copy table; included only by the files that instantiate its members.
#pragma once

#include <utility>

#include "gfx2d/pair_tables.h"
#include "gfx2d/surface_copy.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

namespace pair_detail {
template <D3DFORMAT Dst, std::size_t... I>
const CopyRectFn* MakeCopyRow(std::index_sequence<I...>) {
  static const CopyRectFn row[] = {&CopyRect<Dst, kPixelFormats[I]>...};
  return row;
}
}  // namespace pair_detail

template <D3DFORMAT Dst>
const CopyRectFn* CopyRectRow() {
  return pair_detail::MakeCopyRow<Dst>(std::make_index_sequence<kPixelFormatCount>());
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
