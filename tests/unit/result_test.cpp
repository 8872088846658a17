// The failure type's comparisons: an empty failure is std::nullopt, an empty
// optional and any other empty failure, in either order; a held one compares
// as what it holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/result.h"

namespace {

enum class Fault { Lost, Late };
using Coded = vn::CodedFailure<Fault>;

TEST(Failure, EmptyIsNulloptAnEmptyOptionalAndAnyOtherEmptyFailure) {
    const vn::Failure none;
    const std::optional<std::string> noText;
    EXPECT_TRUE(none == std::nullopt && std::nullopt == none);
    EXPECT_TRUE(none == noText && noText == none);
    EXPECT_TRUE(none == vn::Failure{});
    EXPECT_FALSE(none == std::string());  // no text is not the empty text
    EXPECT_FALSE(none);

    const Coded noFault = std::nullopt;
    const std::optional<Fault> noCode;
    EXPECT_TRUE(noFault == noCode && noCode == noFault);
    EXPECT_FALSE(noFault == Fault::Lost);
    EXPECT_FALSE(noFault == std::optional<Fault>(Fault::Lost));
}

TEST(Failure, HeldComparesAsWhatItHolds) {
    const vn::Failure text = "disk full";
    EXPECT_TRUE(text && *text == "disk full");
    EXPECT_TRUE(text == "disk full" && text == std::string("disk full"));
    EXPECT_FALSE(text == "disk");
    EXPECT_FALSE(text == std::nullopt || std::nullopt == text);
    EXPECT_TRUE(text == std::optional<std::string>("disk full"));
    EXPECT_FALSE(text == vn::Failure{} || text == vn::Failure("disk"));
    EXPECT_TRUE(text == vn::Failure("disk full"));

    const Coded lost = vn::Error<Fault>{Fault::Lost, "lost"};
    EXPECT_TRUE(lost == Fault::Lost && lost->message == "lost");
    EXPECT_FALSE(lost == Fault::Late);
    for (const auto& [code, equal] :
         {std::pair{std::optional(Fault::Lost), true}, std::pair{std::optional(Fault::Late), false},
          std::pair{std::optional<Fault>(), false}}) {
        EXPECT_EQ(lost == code, equal);
        EXPECT_EQ(code == lost, equal);
    }
}

}  // namespace
