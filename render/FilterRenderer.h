// The base of the effect's renderers: it declares which pixel formats a renderer handles.
#pragma once

#include <cstdint>

#include "interface/HostInterface.h"

namespace HXFilter {

class FilterRenderer {
public:
  FilterRenderer();
  virtual ~FilterRenderer();
  virtual void ReservedHook1();
  virtual void ReservedHook2();
  // Writes the address of the first supported code and returns how many there are.
  virtual int32_t SupportedPixelFormats(const PixelFormatCode **formats);
  virtual bool CapabilityFlag();

protected:
  PixelFormatCode baseFormat;
};

} // namespace HXFilter
