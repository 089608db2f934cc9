// What one Host instance keeps for the effect, and the callbacks that reach it. Private to
// the host kit.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/Host.h"

namespace hostkit {

// A registered string table: the default text of each entry, by string id.
struct StringTable {
  std::string name;
  std::vector<std::string> texts;
};

// A block behind a handle; the handle is the address of `address`.
struct HandleBlock {
  void *address = nullptr;
  std::unique_ptr<std::max_align_t[]> storage;
  uint64_t byteCount = 0;
};

struct HostState {
  std::map<const void *, std::unique_ptr<StringTable>> stringTables; // by handle
  std::map<const void *, std::unique_ptr<HandleBlock>> handles;      // by handle
  std::map<std::string, int> heldSuites; // acquisitions not yet released, by name
};

struct Host::Internals {
  static const HostCallbacks callbacks;
  static const HostSuiteServices suiteServices;
  static const PixelFormatSuite pixelFormatSuite;
  static const GroupParamSuite groupParamSuite;

  // Marks the instance whose command runs on this thread, for the callbacks that get no
  // effect reference; restores the previous one on the way out.
  class CommandScope {
  public:
    explicit CommandScope(Host *host);
    ~CommandScope();
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

  private:
    Host *previous_;
  };

  static HostState &state(Host &host) { return *static_cast<HostState *>(host.state_.get()); }
  static const HostState &state(const Host &host) {
    return *static_cast<const HostState *>(host.state_.get());
  }
  static Host *active();
  static Host *fromReference(void *effectRef);
  // Every callback records itself first (counted even when recording is off).
  static void record(Host *host, const char *name, std::vector<int64_t> arguments,
                     std::string text = {});
  // Whether the callback that recorded itself last is the one HostFaults::failCallbackCall
  // names.
  static bool failsNow(const Host *host);

  // Callbacks.
  static int32_t registerStrings(void **slot, int32_t key);
  static const char *lookupString(void *stringHandle, int32_t id, int32_t reserved1,
                                  int32_t reserved2);
  static void releaseStrings(void **slot);
  static int32_t addParameter(void *effectRef, int32_t index, const ParamRecord *record);
  static HostHandle allocateHandle(uint64_t byteCount);
  static void disposeHandle(HostHandle handle);
  static int32_t copyRegion(void *effectRef, const ImageBuffer *source, ImageBuffer *destination,
                            const HostRect *sourceRect, const HostRect *destinationRect);
  static void copyText(char *field, size_t capacity, const char *text);
  static void writeMessage(char *field, size_t capacity, const char *text);
  // Suites.
  static int32_t acquireSuite(const char *name, int32_t version, const void **table);
  static int32_t releaseSuite(const char *name, int32_t version);
  static int32_t clearPixelFormats(void *effectRef);
  static int32_t addPixelFormat(void *effectRef, PixelFormatCode code);
  static int32_t getPixelFormat(const ImageBuffer *buffer, PixelFormatCode *code);
  static int32_t setGroupNumber(void *effectRef, int32_t index, int32_t groupNumber);

  static ParameterInfo describe(Host &host, const ParamRecord &record);
};

} // namespace hostkit
