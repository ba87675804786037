#pragma once
// Tests install a reporter that throws, so a test can check that exactly the
// expected assertion fires (file, line and condition text are carried along).
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "foundation/Assert.h"

struct AssertionFailed : std::exception {
    AssertKind kind;
    std::string file;
    int line;
    std::string condition;
    std::string message;
    std::string what_;

    explicit AssertionFailed(const AssertInfo& info);
    const char* what() const noexcept override { return what_.c_str(); }
};

// Installs the throwing reporter (TestMain does this for every test program).
void InstallThrowingAssertHandler();

// Expects `stmt` to fail the assertion whose condition text is `cond`.
#define EXPECT_ASSERTION(stmt, cond)                                                          \
    do {                                                                                      \
        bool fired_ = false;                                                                  \
        try {                                                                                 \
            stmt;                                                                             \
        } catch (const AssertionFailed& e_) {                                                 \
            fired_ = true;                                                                    \
            EXPECT_EQ(std::string(cond), e_.condition) << "assertion at " << e_.file << ":" << e_.line; \
        }                                                                                     \
        EXPECT_TRUE(fired_) << "expected the assertion \"" << (cond) << "\"";                 \
    } while (0)

// Expects `stmt` to raise a release-fatal error or fatal error whose message contains `text`.
#define EXPECT_FATAL(stmt, text)                                                              \
    do {                                                                                      \
        bool fired_ = false;                                                                  \
        try {                                                                                 \
            stmt;                                                                             \
        } catch (const AssertionFailed& e_) {                                                 \
            fired_ = true;                                                                    \
            EXPECT_NE(std::string::npos, e_.message.find(text)) << e_.message;                \
        }                                                                                     \
        EXPECT_TRUE(fired_) << "expected a fatal error containing \"" << (text) << "\"";      \
    } while (0)
