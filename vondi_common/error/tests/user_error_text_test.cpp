// What a screen says for a failure: plain words, never an error class or a code.
#include "vondi_common/error/user_error_text.h"

#include "vondi_common/api/api_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vondi;

namespace {

// The rows cover one clean-up each and their combinations. "Failed to update profile: HTTP_404"
// first loses the code, then the space and colon left hanging at the end. "ApiError:  (code:
// HTTP_500)" loses both parts, which leaves nothing and brings the fallback sentence. Ordinary
// text, with or without accents, must pass unchanged.
TEST(UserErrorText, TakesClassNamesAndCodesOutOfWhatAFailureSays) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"ApiError: assessment not found (code: HTTP_404)", "assessment not found"},
        {"vondi::ApiError: route not seeded (code: HTTP_404)", "route not seeded"},
        {"ApiError: Failed to fetch all assessments: The assessments service is down (code: ASSESSMENT_FETCH_ERROR)",
         "Failed to fetch all assessments: The assessments service is down"},
        {"Failed to fetch assessments: NetworkError: offline (code: NETWORK_ERROR)",
         "Failed to fetch assessments: offline"},
        {"ApiException: gone (status: 410)", "gone"},
        {"Failed to update profile: HTTP_404", "Failed to update profile"},
        {"ASSESSMENT_FETCH_ERROR", kSomethingWentWrong},
        {"ApiError:  (code: HTTP_500)", kSomethingWentWrong},
        {"", kSomethingWentWrong},
        {"Postcode is required", "Postcode is required"},
        {"Résumé introuvable", "Résumé introuvable"},
    };
    // The input is printed on a mismatch, because the shown text alone would not identify the row.
    for (const auto& c : cases) EXPECT_EQ(plainErrorWords(c.text), c.shown) << c.text;
}

// Network and validation errors lose their own message to the fixed sentence of their class, while
// a plain ApiError keeps its message, which is then cleaned of nested names and codes. The integer
// reaches the catch-all handler, and the null pointer has to be caught before any rethrow.
TEST(UserErrorText, AnHttpErrorIsShownWithTheWordsOfItsClass) {
    const struct {
        std::exception_ptr error;
        const char* shown;
    } cases[] = {
        {std::make_exception_ptr(ApiError("assessment not found", "HTTP_404")), "assessment not found"},
        {std::make_exception_ptr(NetworkError("socket closed", "NETWORK_ERROR")),
         "Connection error. Please check your internet and try again."},
        {std::make_exception_ptr(ValidationError("phone: bad", "VALIDATION_ERROR")),
         "Please check your input and try again."},
        {std::make_exception_ptr(ApiError("Failed to fetch: ApiError: down (code: X_Y)", "ASSESSMENT_FETCH_ERROR")),
         "Failed to fetch: down"},
        {std::make_exception_ptr(std::runtime_error("User not logged in")), "User not logged in"},
        {std::make_exception_ptr(42), kSomethingWentWrong},
        {nullptr, kSomethingWentWrong},
    };
    for (const auto& c : cases) EXPECT_EQ(userErrorText(c.error), c.shown);
}

}  // namespace
