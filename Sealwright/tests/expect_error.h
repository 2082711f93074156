// Checks a failing call: the exception type, a fragment of its message, and that no secret
// given by the test appears in the message.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace sealwright::testing_support {

template <typename Error, typename Call>
void expect_error(Call&& call, std::string_view fragment,
                  std::initializer_list<std::string_view> secrets = {}) {
    try {
        call();
        ADD_FAILURE() << "no exception; expected one saying \"" << fragment << "\"";
    } catch (const Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(fragment), std::string::npos)
            << "message \"" << message << "\" lacks \"" << fragment << "\"";
        for (const auto secret : secrets) {
            if (!secret.empty()) {
                EXPECT_EQ(message.find(secret), std::string::npos)
                    << "message \"" << message << "\" shows a secret";
            }
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception type, message: " << e.what();
    }
}

}  // namespace sealwright::testing_support
