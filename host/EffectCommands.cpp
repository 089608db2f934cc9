#include "host/EffectCommands.h"

#include "host/EffectVersion.h"
#include "host/GlobalData.h"
#include "host/PixelFormats.h"
#include "host/ReleaseQuietly.h"
#include "host/ScopeGuard.h"
#include "host/SuiteWrappers.h"
#include "params/DefineParameters.h"
#include "params/StringTable.h"
#include "render/RenderCommand.h"

namespace HXFilter {

namespace {

constexpr char kStartUpFailedMessage[] = "RGBCurves could not be initialized.";
constexpr int32_t kPixelFormatSuiteVersion = 1;

// Reports a failed start-up. Nothing has been reported yet but the failure itself: no global
// data, no version and no flags beyond the error bit.
int32_t failStartUp(const HostCallbacks &host, HostOutput *output, void *stringSlot, int32_t code) {
  if (stringSlot != nullptr)
    host.ReleaseStrings(&stringSlot);
  output->flags |= kHostOutputFlagError;
  host.CopyText(output->message, kHostMessageCapacity, kStartUpFailedMessage);
  return code;
}

// Without the suite the start-up still succeeds: the wrapper has reported it, and no format is
// registered.
void registerPixelFormats(HostInput *input, HostOutput *output) {
  const void *table = nullptr;
  if (AcquireSuiteChecked(input, output, HX_PIXEL_FORMAT_SUITE, kPixelFormatSuiteVersion, nullptr,
                          &table) != kHostResultSuccess)
    return;
  ScopeGuard releaseSuite([input, output] {
    releaseQuietly([input, output] {
      ReleaseSuiteChecked(input, output, HX_PIXEL_FORMAT_SUITE, kPixelFormatSuiteVersion, nullptr);
    });
  });
  const auto *suite = static_cast<const PixelFormatSuite *>(table);
  // The host's answers change nothing: a format it refuses is simply not offered.
  suite->ClearPixelFormats(input->effectRef);
  for (PixelFormatCode code : kSupportedPixelFormats)
    suite->AddPixelFormat(input->effectRef, code);
}

} // namespace

int32_t StartUpCommand(HostInput *input, HostOutput *output) {
  const HostCallbacks &host = *input->callbacks;

  // In: the descriptor's address. Out: the string handle.
  void *stringSlot = stringTableDescriptor();
  const int32_t registered = host.RegisterStrings(&stringSlot, kStringTableRegistrationKey);
  if (registered != kHostResultSuccess)
    return failStartUp(host, output, stringSlot, registered);

  // Until the global data holds it, the string handle goes back on any way out.
  ScopeGuard releaseStrings([&host, &stringSlot] {
    releaseQuietly([&host, &stringSlot] { host.ReleaseStrings(&stringSlot); });
  });
  const HostHandle handle = host.AllocateHandle(kGlobalDataBytes);
  GlobalData *globalData = globalDataBlock(handle);
  if (globalData == nullptr) {
    // A handle without a block is as good as none; it goes back too.
    if (handle != nullptr)
      host.DisposeHandle(handle);
    releaseStrings.dismiss();
    return failStartUp(host, output, stringSlot, kHostResultNoGlobalData);
  }
  globalData->stringHandle = stringSlot;
  releaseStrings.dismiss();

  output->globalData = handle;
  input->globalData = handle;
  output->flags |= kEffectGlobalFlags;
  output->flags2 |= kEffectGlobalFlags2;
  output->version = kEffectVersion;

  registerPixelFormats(input, output);
  return kHostResultSuccess;
}

int32_t ShutDownCommand(HostInput *input, HostOutput *output) {
  const HostHandle handle = input->globalData;
  if (handle == nullptr)
    return kHostResultSuccess;
  const HostCallbacks &host = *input->callbacks;
  if (GlobalData *globalData = globalDataBlock(handle)) {
    void *stringSlot = globalData->stringHandle;
    host.ReleaseStrings(&stringSlot);
    globalData->stringHandle = nullptr;
  }
  host.DisposeHandle(handle);
  output->globalData = nullptr;
  input->globalData = nullptr;
  return kHostResultSuccess;
}

int32_t DispatchCommand(int32_t command, HostInput *input, HostOutput *output,
                        ParamRecord **parameters, ImageBuffer *outputFrame) {
  // Compared unsigned, so negative commands are simply large ones without a handler.
  const uint32_t code = static_cast<uint32_t>(command);
  const bool handled = code == kEffectCommandStartUp || code == kEffectCommandShutDown ||
                       code == kEffectCommandDefineParameters || code == kEffectCommandRenderFrame;
  if (!handled)
    return kHostResultSuccess;
  if (input == nullptr || output == nullptr || input->callbacks == nullptr)
    return kEffectResultMissingRecords;

  switch (code) {
  case kEffectCommandStartUp:
    return StartUpCommand(input, output);
  case kEffectCommandShutDown:
    return ShutDownCommand(input, output);
  case kEffectCommandDefineParameters:
    return DefineParametersCommand(input, output);
  default:
    return RenderFrameCommand(input, output, parameters, outputFrame);
  }
}

} // namespace HXFilter
