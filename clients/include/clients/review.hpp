#pragma once
// Google Play's in-app review, shaped after its published API: request a review flow (completes
// with a ReviewInfo or an error), then launch it with that info (completes with or without an
// error). Whether the store shows anything is the store's own affair: a quota-limited launch
// completes without an error and without showing.
#include <string>

#include "clients/future.hpp"

namespace clients::review {

struct ReviewInfo {
    std::string Token;  // opaque, valid for one launch
};

class ReviewManager {
public:
    virtual ~ReviewManager() = default;
    virtual Future<ReviewInfo> RequestReviewFlow() = 0;
    virtual Future<Void> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

}  // namespace clients::review
