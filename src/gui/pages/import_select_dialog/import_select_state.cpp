/*
 * Keeps one bool per preset position together with a cached count of ticked ones, so mayTick and
 * isComplete need no scan. Every change updates the list and _selectedCount together.
 * _autoSelected follows the count after a hand tick and is set or cleared directly by the Auto
 * Select tile.
 */
#include "import_select_state.h"

#include <algorithm>

// Negative counts are clamped to 0, which gives an empty selection that is never complete.
ImportSelectState::ImportSelectState(int totalCount, int locationCount)
    : _totalCount(std::max(totalCount, 0))
    , _selectList(std::max(locationCount, 0), false)
{ }

bool ImportSelectState::onItemCheck(int position, bool value)
{
    if (position < 0 || position >= _selectList.size())
        return false;
    // Unticking, and ticking an already ticked position, are always accepted; only a new tick
    // beyond totalCount is refused.
    if (value && !_selectList.at(position) && !mayTick())
        return false;
    _selectList[position] = value;
    _selectedCount = int(std::count(_selectList.cbegin(), _selectList.cend(), true));
    _autoSelected = _selectedCount == _totalCount;
    return true;
}

// Callers tick only unticked positions, so the increment keeps the count exact.
void ImportSelectState::_tick(int position)
{
    _selectList[position] = true;
    ++_selectedCount;
}

void ImportSelectState::onTapAutoSelect(bool value)
{
    if (!value) {
        _autoSelected = false;
        _selectList.fill(false);
        _selectedCount = 0;
        return;
    }
    _autoSelected = true;
    const int count = int(_selectList.size());
    // For example, 3 files and 10 positions with none ticked give positions 0, 1 and 2; the min
    // covers fewer positions than files.
    if (_selectedCount == 0) {
        for (int p = 0; p < std::min(_totalCount, count); ++p)
            _tick(p);
        return;
    }
    // For example, 3 files with only position 8 of 0 to 9 ticked: need is 2, the upward pass ticks
    // 9, and the downward pass ticks 7.
    int need = _totalCount - _selectedCount;
    const int first = int(_selectList.indexOf(true));
    for (int p = first; p < count && need > 0; ++p) {
        if (!_selectList.at(p)) {
            _tick(p);
            --need;
        }
    }
    for (int p = first - 1; p >= 0 && need > 0; --p) {
        if (!_selectList.at(p)) {
            _tick(p);
            --need;
        }
    }
}

QList<int> ImportSelectState::locations() const
{
    QList<int> ticked;
    for (int p = 0; p < _selectList.size(); ++p) {
        if (_selectList.at(p))
            ticked.append(p);
    }
    return ticked;
}
