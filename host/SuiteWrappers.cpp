/*
 * Acquires and releases host suites by name and version, and turns any failure into one report of
 * error flag, message and result code.
 */
#include "host/SuiteWrappers.h"

namespace HXFilter {

namespace {

constexpr char kAcquireFailedMessage[] = "Not able to acquire HXFX Suite.";
constexpr char kReleaseFailedMessage[] = "Not able to release HXFX Suite.";

// The text goes into output->message, cut to its capacity by the host, so callers need nothing but
// the returned code.
int32_t reportSuiteFailure(HostInput *input, HostOutput *output, const char *message) {
  output->flags |= kHostOutputFlagError;
  input->callbacks->WriteMessage(output->message, kHostMessageCapacity, message);
  return kHostResultSuiteFailed;
}

} // namespace

int32_t AcquireSuiteChecked(HostInput *input, HostOutput *output, const char *suiteName,
                            int32_t version, const char *message, const void **slot) {
  // The host's result is not trusted: only a table in the slot counts as success.
  if (input->suites != nullptr)
    input->suites->AcquireSuite(suiteName, version, slot);
  // A slot that was already filled before the call would pass as success, so it must enter as
  // null.
  if (*slot != nullptr)
    return kHostResultSuccess;
  return reportSuiteFailure(input, output, message != nullptr ? message : kAcquireFailedMessage);
}

int32_t ReleaseSuiteChecked(HostInput *input, HostOutput *output, const char *suiteName,
                            int32_t version, const char *message) {
  if (input->suites != nullptr) {
    // With services present the release counts as done; a failure means only that there was nobody
    // to call.
    input->suites->ReleaseSuite(suiteName, version);
    return kHostResultSuccess;
  }
  return reportSuiteFailure(input, output, message != nullptr ? message : kReleaseFailedMessage);
}

} // namespace HXFilter
