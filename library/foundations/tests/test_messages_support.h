// Test support of the message module: the info-window state reset before
// every test, with the units.
#ifndef TAVELOX_FOUNDATIONS_TESTS_TEST_MESSAGES_SUPPORT_H
#define TAVELOX_FOUNDATIONS_TESTS_TEST_MESSAGES_SUPPORT_H

#include "foundations/messages.h"
#include "foundations/tests/test_textio_support.h"
#include "testing/test_support_resets.h"

namespace tavelox::messages {
inline const bool kMessagesResetRegistered = tavelox::test_support::register_reset(&Reset_Messages_State);
}  // namespace tavelox::messages

#endif
