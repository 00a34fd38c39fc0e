// Which rows a ring of intermediate rows holds: row r lives in slot r
// modulo the ring's size, and rows are made in order from where making
// last (re)started.
#pragma once

#include <algorithm>

class RowRing {
public:
    explicit RowRing(int size) : size_(size) {}

    // Makes ready for rows from `first` on. When any of them is gone from
    // the ring (overwritten, or never made since the last restart), making
    // restarts at `first`: the rows below a restart were not made after it,
    // so their slots may hold rows from further on.
    void need_from(int first)
    {
        if (first < std::max(restart_, made_ - size_))
            restart_ = made_ = first;
    }
    // The next row to make.
    int made() const { return made_; }
    // `rows` more rows have been made.
    void advance(int rows) { made_ += rows; }
    int slot(int row) const { return row % size_; }

private:
    int size_;
    int restart_ = 0;  // the first row made since the last restart
    int made_ = 0;     // rows [max(restart_, made_ - size_), made_) are held
};
