#pragma once

#include "platform/db/dataset.h"

// Disables a dataset's attached controls for the life of a block.
class RaiiDisableControls {
public:
    explicit RaiiDisableControls(db::DataSet* dataSet);
    virtual ~RaiiDisableControls();
    RaiiDisableControls(const RaiiDisableControls&) = delete;
    RaiiDisableControls& operator=(const RaiiDisableControls&) = delete;

private:
    db::DataSet* dataSet_;
};

// Switches a dataset's filter off for the life of a block and restores it afterwards.
class RaiiClearFilter {
public:
    explicit RaiiClearFilter(db::DataSet* dataSet);
    virtual ~RaiiClearFilter();
    RaiiClearFilter(const RaiiClearFilter&) = delete;
    RaiiClearFilter& operator=(const RaiiClearFilter&) = delete;

private:
    db::DataSet* dataSet_;
    bool filtered_;
    QString filterText_;
    db::DataSet::Predicate filterPredicate_;
    db::FilterGroup filterGroup_;
};

// Returns a dataset to its current row when a block ends, if that row still exists.
class RaiiGetBookmark {
public:
    explicit RaiiGetBookmark(db::DataSet* dataSet);
    virtual ~RaiiGetBookmark();
    RaiiGetBookmark(const RaiiGetBookmark&) = delete;
    RaiiGetBookmark& operator=(const RaiiGetBookmark&) = delete;

private:
    db::DataSet* dataSet_;
    db::Bookmark bookmark_;
};
