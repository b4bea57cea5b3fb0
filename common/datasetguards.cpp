/*
 * Scope guards for a dataset: each constructor saves or changes one piece of dataset state, and
 * its destructor restores it. They keep a raw pointer that the destructors use, so the dataset
 * must outlive the guard.
 */
#include "datasetguards.h"

RaiiDisableControls::RaiiDisableControls(db::DataSet* dataSet) : dataSet_(dataSet) {
    dataSet_->disableControls();
}

RaiiDisableControls::~RaiiDisableControls() {
    dataSet_->enableControls();
}

RaiiClearFilter::RaiiClearFilter(db::DataSet* dataSet)
    : dataSet_(dataSet),
      filtered_(dataSet->isFiltered()),
      filterText_(dataSet->filterText()),
      filterPredicate_(dataSet->filterPredicate()),
      filterGroup_(dataSet->filterGroup()) {
    dataSet_->setFiltered(false);
}

RaiiClearFilter::~RaiiClearFilter() {
    // Whatever the block did to the filter, it ends switched off, then comes back as it was.
    dataSet_->setFiltered(false);
    if (filtered_) {
        dataSet_->setFilterGroup(filterGroup_);
        dataSet_->setFilter(filterText_, filterPredicate_);
        dataSet_->setFiltered(true);
    }
}

RaiiGetBookmark::RaiiGetBookmark(db::DataSet* dataSet)
    : dataSet_(dataSet), bookmark_(dataSet->bookmark()) {}

RaiiGetBookmark::~RaiiGetBookmark() {
    // The saved row is restored only while the dataset is active and the bookmark is still valid;
    // otherwise the cursor stays where the block left it.
    if (dataSet_->isActive() && dataSet_->bookmarkValid(bookmark_))
        dataSet_->gotoBookmark(bookmark_);
}
