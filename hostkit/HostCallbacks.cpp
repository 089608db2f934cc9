// The callbacks and suites the host offers an effect. No exception leaves them: the effect
// on the other side is C.
#include <algorithm>
#include <cstring>

#include "hostkit/CallbackGuard.h"
#include "hostkit/HostState.h"
#include "hostkit/RegionCopy.h"

namespace hostkit {
namespace {

// Each thread has its own pointer, so commands of different instances on different threads don't
// disturb one another. CommandScope sets and restores it; active() and fromReference() read it.
thread_local Host *tActiveHost = nullptr;

// A string table entry is "key=default text"; the host shows the default text.
std::string defaultText(const char *entry) {
  // The split is at the first equals sign, so "a=b=c" gives "b=c". An entry without one is shown
  // whole.
  const char *equals = std::strchr(entry, '=');
  return equals != nullptr ? std::string(equals + 1) : std::string(entry);
}

// More entries than any table could hold means the count is garbage.
constexpr uint64_t kMaxStringEntries = 1u << 20;
// Larger requests fail like an exhausted heap rather than abort the process.
constexpr uint64_t kMaxHandleBytes = uint64_t(1) << 30;

// Capacity counts the terminator: "hello" into a field of 4 leaves "hel" and a zero byte. Null
// text gives an empty string, and a null or zero-sized field is left alone.
void copyTerminated(char *field, size_t capacity, const char *text) {
  if (field == nullptr || capacity == 0) {
    return;
  }
  size_t length = text != nullptr ? std::strlen(text) : 0;
  // The subtraction cannot wrap, because a capacity of 0 has already returned.
  length = std::min(length, capacity - 1);
  if (length > 0) {
    // memmove, not memcpy, because the effect may pass text that overlaps the field it wants
    // filled.
    std::memmove(field, text, length);
  }
  field[length] = '\0';
}

// Empty pieces are kept, so "A|B|" gives three choices, the last one empty. Empty text gives no
// choices at all rather than a single empty one.
std::vector<std::string> splitChoices(const std::string &text) {
  std::vector<std::string> choices;
  if (text.empty()) {
    return choices;
  }
  size_t start = 0;
  for (;;) {
    size_t bar = text.find('|', start);
    // After the last bar, find returns npos; the count is then far larger than what remains, and
    // substr cuts it to the end of the text.
    choices.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) {
      return choices;
    }
    start = bar + 1;
  }
}

} // namespace

// The entries are matched to the members of HostCallbacks by position alone. copyText and
// writeMessage have the same signature, so swapping those two would still compile.
const HostCallbacks Host::Internals::callbacks = {
    &Host::Internals::registerStrings, &Host::Internals::lookupString,
    &Host::Internals::releaseStrings,  &Host::Internals::addParameter,
    &Host::Internals::allocateHandle,  &Host::Internals::disposeHandle,
    &Host::Internals::copyRegion,      &Host::Internals::copyText,
    &Host::Internals::writeMessage,
};
const HostSuiteServices Host::Internals::suiteServices = {&Host::Internals::acquireSuite,
                                                          &Host::Internals::releaseSuite};
// This table and the group table are constant and shared by all instances. acquireSuite hands out
// their addresses, so a suite call must find its instance through the effect reference or the
// thread's active host.
const PixelFormatSuite Host::Internals::pixelFormatSuite = {&Host::Internals::clearPixelFormats,
                                                            &Host::Internals::addPixelFormat,
                                                            &Host::Internals::getPixelFormat};
const GroupParamSuite Host::Internals::groupParamSuite = {&Host::Internals::setGroupNumber};

// The pointer that was active before is kept, so a command nested in another on the same thread
// gives the outer instance back when it ends.
Host::Internals::CommandScope::CommandScope(Host *host) : previous_(tActiveHost) {
  tActiveHost = host;
}
Host::Internals::CommandScope::~CommandScope() {
  tActiveHost = previous_;
}

Host *Host::Internals::active() {
  return tActiveHost;
}

// The instance an effect reference names. While a command runs on this thread only that
// instance's reference is accepted, so that no call reaches another thread's instance.
Host *Host::Internals::fromReference(void *effectRef) {
  // The reference is only compared as an address here. With A active, a null reference or A gives
  // A, while a reference to B gives null.
  Host *named = static_cast<Host *>(effectRef);
  // Outside a command there is nothing to check the reference against, so it is taken as given and
  // may be null.
  if (tActiveHost == nullptr) {
    return named;
  }
  return named == nullptr || named == tActiveHost ? tActiveHost : nullptr;
}

// Callbacks call this before they test failsNow, which relies on the count raised here. A null
// host is ignored, so callbacks made outside any command can pass active() unchecked.
void Host::Internals::record(Host *host, const char *name, std::vector<int64_t> arguments,
                             std::string text) {
  if (host == nullptr) {
    return;
  }
  // The count goes up even when recording is off, so a fault set for the k-th callback hits the
  // same call either way.
  ++host->callbackCalls_;
  if (host->recordCalls_) {
    host->calls_.push_back(HostCall{name, std::move(arguments), std::move(text)});
  }
}

// Valid only after record() has counted the current callback. With failCallbackCall at 3, the
// third callback sees 3 == 3 and fails, while the fourth sees 4 and goes on as usual.
bool Host::Internals::failsNow(const Host *host) {
  return host != nullptr && host->faults_.failCallbackCall != 0 &&
         host->callbackCalls_ == host->faults_.failCallbackCall;
}

int32_t Host::Internals::registerStrings(void **slot, int32_t key) {
  return guardedCall<int32_t>(
      active(), kHostKitBadArgument, kHostKitBadArgument, [&](Host &instance) -> int32_t {
        Host *host = &instance;
        // The slot works both ways: on entry it holds the address of the effect's descriptor, on
        // success it is overwritten with the handle. The descriptor must therefore be read before
        // the slot is written.
        const auto *descriptor =
            slot != nullptr ? static_cast<const StringTableDescriptor *>(*slot) : nullptr;
        record(host, "RegisterStrings",
               {key, descriptor != nullptr ? int64_t(descriptor->entryCount) : 0},
               descriptor != nullptr && descriptor->tableName != nullptr ? descriptor->tableName
                                                                         : "");
        // A null entry array is accepted only with a count of 0. Both checks come before the loop,
        // which trusts the count and the array.
        if (descriptor == nullptr || descriptor->entryCount > kMaxStringEntries ||
            (descriptor->entries == nullptr && descriptor->entryCount > 0)) {
          return kHostKitBadArgument;
        }
        auto table = std::make_unique<StringTable>();
        table->name = descriptor->tableName != nullptr ? descriptor->tableName : "";
        // Ids are positions in texts. A count of 5 whose fifth entry has null text yields four
        // texts, with ids 0 to 3.
        for (uint64_t i = 0; i < descriptor->entryCount; ++i) {
          const char *text = descriptor->entries[i].text;
          if (text == nullptr) {
            break; // the closing entry
          }
          table->texts.push_back(defaultText(text));
        }
        // The handle is the table's own heap address. It is taken before ownership moves into the
        // map, and it stays the same afterwards because only the owning pointer moves.
        void *handle = table.get();
        state(*host).stringTables.emplace(handle, std::move(table));
        // A failure on purpose still hands out the handle, so the effect has one to release.
        *slot = handle;
        return host->faults_.registerStringsResult;
      });
}

const char *Host::Internals::lookupString(void *stringHandle, int32_t id, int32_t reserved1,
                                          int32_t reserved2) {
  return guardedCall<const char *>(active(), "", "", [&](Host &instance) -> const char * {
    Host *host = &instance;
    const char *text = "";
    auto &tables = state(*host).stringTables;
    auto found = tables.find(stringHandle);
    // An unknown handle, a negative id or an id equal to the number of texts falls through to the
    // empty string, so the effect never gets null from here.
    if (found != tables.end() && id >= 0 && size_t(id) < found->second->texts.size()) {
      // The pointer leads into the registered table, so it holds only until releaseStrings erases
      // that table.
      text = found->second->texts[size_t(id)].c_str();
    }
    record(host, "LookupString", {id, reserved1, reserved2}, text);
    return text;
  });
}

void Host::Internals::releaseStrings(void **slot) {
  guardedCall(active(), [&](Host &instance) {
    Host *host = &instance;
    // Erasing destroys the table along with every text lookupString returned from it. The call is
    // recorded afterwards because its argument is the outcome of the erase.
    bool known = slot != nullptr && state(*host).stringTables.erase(*slot) > 0;
    record(host, "ReleaseStrings", {known ? 1 : 0});
    // The slot is cleared only when its handle belonged to this instance; releasing the same slot
    // again then finds null and is recorded as 0.
    if (known) {
      *slot = nullptr;
    }
  });
}

// Must run before the parameter is appended, since the index comes from the current list size, and
// only for a definition that is accepted, since group starts and ends change the host's group
// stack.
ParameterInfo Host::Internals::describe(Host &host, const ParamRecord &record) {
  ParameterInfo info;
  // The copied record still carries the effect's own text addresses. The strings copied below into
  // choicesText and label replace them when the ParameterInfo is moved into the host's list.
  info.record = record;
  info.index = int(host.parameters_.size()) + 1;
  info.identifier = record.identifier;
  info.type = record.type;
  info.symbol = symbolForIdentifier(record.identifier);
  // The length is bounded by the field, because a name that fills it completely has no terminator.
  info.name.assign(record.name, strnlen(record.name, sizeof record.name));
  info.flags = record.flags;
  info.uiFlags = record.uiFlags;
  // Taken before a group start pushes its own name. For a start "A", a slider and an end, the
  // paths are empty, {"A"} and empty.
  info.groupPath = host.groupStack_;
  switch (record.type) {
  case kParamTypeFloatSlider:
    info.minimum = record.u.slider.validMin;
    info.maximum = record.u.slider.validMax;
    info.defaultValue = record.u.slider.defaultValue;
    info.precision = record.u.slider.precision;
    break;
  case kParamTypePopup:
    info.minimum = 1;
    // The upper limit is the count the effect states, not the number of pieces found in the
    // choices text.
    info.maximum = record.u.popup.choiceCount;
    info.defaultValue = record.u.popup.defaultChoice;
    if (record.u.popup.choices != nullptr) {
      info.choicesText = record.u.popup.choices;
    }
    info.choices = splitChoices(info.choicesText);
    break;
  case kParamTypeCheckbox:
    info.minimum = 0;
    info.maximum = 1;
    info.defaultValue = record.u.checkbox.defaultValue;
    if (record.u.checkbox.label != nullptr) {
      info.label = record.u.checkbox.label;
    }
    break;
  case kParamTypeGroupStart:
    host.groupStack_.push_back(info.name);
    break;
  case kParamTypeGroupEnd:
    // An end closes the most recent open group; it stands where its start stood.
    if (!host.groupStack_.empty()) {
      host.groupStack_.pop_back();
    }
    // The path copied earlier still included the group being closed, so it is taken again after
    // the pop.
    info.groupPath = host.groupStack_;
    break;
  default:
    break;
  }
  return info;
}

int32_t Host::Internals::addParameter(void *effectRef, int32_t index, const ParamRecord *record) {
  return guardedCall<int32_t>(
      fromReference(effectRef), kHostKitBadArgument, kHostKitBadArgument,
      [&](Host &instance) -> int32_t {
        Host *host = &instance;
        if (record == nullptr) {
          Internals::record(host, "AddParameter", {index, 0, 0});
          return kHostKitBadArgument;
        }
        Internals::record(host, "AddParameter", {index, record->identifier, record->type},
                          std::string(record->name, strnlen(record->name, sizeof record->name)));
        // Counted before the fault test and the index check, so refused calls also take a
        // position. A call with a null record has returned earlier and takes none.
        int call = ++host->addParameterCalls_;
        if (call == host->faults_.failAddParameterCall) {
          return host->faults_.failureCode;
        }
        // Parameter 0 is the input frame, so the list starts at index 1. With two parameters
        // defined, only 3 or -1 is accepted.
        int next = int(host->parameters_.size()) + 1;
        if (index != -1 && index != next) {
          return kHostKitBadArgument; // only appending is offered
        }
        // The record's texts live in the effect's working storage, reused by its next
        // definition: take copies now.
        ParameterInfo info = describe(*host, *record);
        // Values are stored by parameter index with slot 0 unused. With two parameters present,
        // the resize keeps slots 0 to 2 and the push puts the new default at 3. This has to happen
        // before parameters_ grows, or the value would land one slot too far.
        host->values_.resize(host->parameters_.size() + 1);
        host->values_.push_back(info.defaultValue);
        host->parameters_.push_back(std::move(info));
        return 0;
      });
}

HostHandle Host::Internals::allocateHandle(uint64_t byteCount) {
  return guardedCall<HostHandle>(active(), nullptr, nullptr, [&](Host &instance) -> HostHandle {
    Host *host = &instance;
    record(host, "AllocateHandle", {int64_t(byteCount)});
    // The size limit also keeps the rounding below from overflowing.
    if (host->faults_.allocateHandleFails || byteCount > kMaxHandleBytes) {
      return nullptr;
    }
    auto block = std::make_unique<HandleBlock>();
    // Rounds up to whole units of the strictest standard alignment. Where that unit is 16 bytes,
    // 100 bytes become 7 units, or 112 bytes. A request for 0 still gets one unit, so its address
    // is not null.
    size_t units = size_t((byteCount + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    block->storage = std::make_unique<std::max_align_t[]>(std::max<size_t>(units, 1));
    block->address = block->storage.get();
    block->byteCount = byteCount;
    // The handle is the address of the block's address field, so the effect dereferences it once
    // to reach the memory. The block is on the heap, so the handle stays valid when its owner
    // moves into the map.
    HostHandle handle = &block->address;
    state(*host).handles.emplace(handle, std::move(block));
    return handle;
  });
}

void Host::Internals::disposeHandle(HostHandle handle) {
  guardedCall(active(), [&](Host &instance) {
    Host *host = &instance;
    // The handle is looked up by value and not dereferenced. Erasing frees the block and its
    // memory, and a second dispose of the same handle is recorded as 0.
    bool known = handle != nullptr && state(*host).handles.erase(handle) > 0;
    record(host, "DisposeHandle", {known ? 1 : 0});
  });
}

int32_t Host::Internals::copyRegion(void *effectRef, const ImageBuffer *source,
                                    ImageBuffer *destination, const HostRect *sourceRect,
                                    const HostRect *destinationRect) {
  return guardedCall<int32_t>(fromReference(effectRef), kHostKitBadArgument, kHostKitBadArgument,
                              [&](Host &instance) -> int32_t {
                                Host *host = &instance;
                                // Missing rectangles are recorded as zeros, so the call shows up
                                // in calls() even though it is refused further down.
                                HostRect from = sourceRect != nullptr ? *sourceRect : HostRect{};
                                HostRect to =
                                    destinationRect != nullptr ? *destinationRect : HostRect{};
                                record(host, "CopyRegion",
                                       {from.left, from.top, from.right, from.bottom, to.left,
                                        to.top, to.right, to.bottom});
                                if (failsNow(host)) {
                                  return host->faults_.failureCode;
                                }
                                if (source == nullptr || destination == nullptr ||
                                    sourceRect == nullptr || destinationRect == nullptr) {
                                  return kHostKitBadArgument;
                                }
                                // The qualifier is needed: inside this class the plain name would
                                // find this callback instead of the namespace's copy function.
                                return hostkit::copyRegion(*source, *destination, from, to);
                              });
}

// Unlike the callbacks run through guardedCall, this one needs no instance: without an active
// host, record does nothing, failsNow is false and the text is still copied.
void Host::Internals::copyText(char *field, size_t capacity, const char *text) try {
  record(active(), "CopyText", {int64_t(capacity)}, text != nullptr ? text : "");
  if (failsNow(active())) {
    return;
  }
  copyTerminated(field, capacity, text);
} catch (...) {
  // Recording copies the text and can run out of memory. The effect gets its text all the same, as
  // copyTerminated allocates nothing.
  copyTerminated(field, capacity, text);
}

void Host::Internals::writeMessage(char *field, size_t capacity, const char *text) try {
  record(active(), "WriteMessage", {int64_t(capacity)}, text != nullptr ? text : "");
  // On a planned failure the field keeps whatever the effect had in it; not even a terminator is
  // written.
  if (failsNow(active())) {
    return;
  }
  copyTerminated(field, capacity, text);
} catch (...) {
  copyTerminated(field, capacity, text);
}

int32_t Host::Internals::acquireSuite(const char *name, int32_t version, const void **table) {
  // Cleared before anything can fail, so every path that returns an error leaves the effect with a
  // null table.
  if (table != nullptr) {
    *table = nullptr;
  }
  return guardedCall<int32_t>(
      active(), kHostKitSuiteMissing, kHostKitBadArgument, [&](Host &instance) -> int32_t {
        Host *host = &instance;
        record(host, "AcquireSuite", {version}, name != nullptr ? name : "");
        if (failsNow(host)) {
          return host->faults_.failureCode;
        }
        if (name == nullptr || table == nullptr) {
          return kHostKitBadArgument;
        }
        // Matched by name alone, whatever version is asked for, and before the host looks at what
        // it offers.
        if (host->faults_.missingSuites.count(name) > 0) {
          return host->faults_.failureCode;
        }
        const void *offered = nullptr;
        if (version == 1 && std::strcmp(name, HX_PIXEL_FORMAT_SUITE) == 0) {
          offered = &pixelFormatSuite;
        } else if (version == 1 && std::strcmp(name, HX_GROUP_PARAM_SUITE) == 0) {
          offered = &groupParamSuite;
        }
        if (offered == nullptr) {
          return kHostKitSuiteMissing;
        }
        // Holds are counted per name. Counting comes before the table is handed out because the
        // insertion can throw, and the effect must not receive a table that is not counted as
        // held.
        ++state(*host).heldSuites[name];
        *table = offered;
        return 0;
      });
}

int32_t Host::Internals::releaseSuite(const char *name, int32_t version) {
  return guardedCall<int32_t>(
      active(), kHostKitBadArgument, kHostKitBadArgument, [&](Host &instance) -> int32_t {
        Host *host = &instance;
        record(host, "ReleaseSuite", {version}, name != nullptr ? name : "");
        if (failsNow(host)) {
          return host->faults_.failureCode; // and the suite stays held
        }
        if (name == nullptr) {
          return kHostKitBadArgument;
        }
        auto &held = state(*host).heldSuites;
        auto found = held.find(name);
        // Each acquire needs its own release: after two acquires, two releases succeed and a third
        // ends here. The version is recorded but plays no part in the match.
        if (found == held.end() || found->second == 0) {
          return kHostKitBadArgument; // nothing of that name is held
        }
        if (--found->second == 0) {
          held.erase(found);
        }
        return 0;
      });
}

int32_t Host::Internals::clearPixelFormats(void *effectRef) {
  return guardedCall<int32_t>(fromReference(effectRef), kHostKitBadArgument, kHostKitBadArgument,
                              [&](Host &instance) -> int32_t {
                                Host *host = &instance;
                                record(host, "ClearPixelFormats", {});
                                // Formats added earlier are dropped, so pixelFormats() shows only
                                // what is added after the latest clear.
                                host->pixelFormats_.clear();
                                return 0;
                              });
}

int32_t Host::Internals::addPixelFormat(void *effectRef, PixelFormatCode code) {
  return guardedCall<int32_t>(fromReference(effectRef), kHostKitBadArgument, kHostKitBadArgument,
                              [&](Host &instance) -> int32_t {
                                Host *host = &instance;
                                record(host, "AddPixelFormat", {int64_t(code)}, formatName(code));
                                // Codes are kept in the order they arrive, with duplicates and
                                // without a check against the known formats.
                                host->pixelFormats_.push_back(code);
                                return 0;
                              });
}

// There is no effect reference here, so calls are recorded on the thread's active host. The answer
// comes from the buffer itself and is given even when no host is active.
int32_t Host::Internals::getPixelFormat(const ImageBuffer *buffer, PixelFormatCode *code) try {
  if (buffer == nullptr || code == nullptr) {
    record(active(), "GetPixelFormat", {0});
    return kHostKitBadArgument;
  }
  record(active(), "GetPixelFormat", {int64_t(buffer->hostFormat)}, formatName(buffer->hostFormat));
  if (failsNow(active())) {
    // active() cannot be null at this point, because failsNow returns false for a null host.
    return active()->faults_.failureCode; // the code is left as the effect set it
  }
  *code = buffer->hostFormat;
  return 0;
} catch (...) {
  return kHostKitBadArgument;
}

int32_t Host::Internals::setGroupNumber(void *effectRef, int32_t index, int32_t groupNumber) {
  return guardedCall<int32_t>(fromReference(effectRef), kHostKitBadArgument, kHostKitBadArgument,
                              [&](Host &instance) -> int32_t {
                                Host *host = &instance;
                                record(host, "SetGroupNumber", {index, groupNumber});
                                // Counted before the index is looked at, so calls with a bad index
                                // also move towards failGroupCall.
                                int call = ++host->groupCalls_;
                                if (call == host->faults_.failGroupCall) {
                                  return host->faults_.failureCode;
                                }
                                auto &parameters = host->parameters_;
                                // -1 means the parameter added last: with three defined, -1 and 3
                                // both reach element 2. With none defined, -1 falls through both
                                // tests and is refused.
                                if (index == -1 && !parameters.empty()) {
                                  parameters.back().groupNumber = groupNumber;
                                  return 0;
                                }
                                if (index >= 1 && size_t(index) <= parameters.size()) {
                                  parameters[size_t(index) - 1].groupNumber = groupNumber;
                                  return 0;
                                }
                                return kHostKitBadArgument;
                              });
}

} // namespace hostkit
