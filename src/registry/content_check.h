#pragma once
// The content checker behind `beamduo-content check`: loads every asset of a content folder through the
// resource store, so every field is checked and every reference resolved, and lists every problem with the
// file and the JSON pointer of the field.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/fields.h"

struct ContentCheckOptions {
    std::string dir;        // the content folder
    bool complete = false;  // also check that everything the game needs is there (content_checks.h)
};

struct ContentCheckReport {
    std::vector<pf::ContentError> errors;  // in folder order, each problem once
    size_t files = 0;                      // content files looked at
};

// Makes its own engine for the duration (the store is an engine service); safe to call with one running.
ContentCheckReport CheckContent(const ContentCheckOptions& options);
