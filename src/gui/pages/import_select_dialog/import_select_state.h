#pragma once

#include <QList>

// The storage locations chosen for the picked preset files, without a screen:
// one location per file, ticked by hand or with "Auto Select".
class ImportSelectState
{
public:
    // totalCount files go to some of locationCount preset positions.
    ImportSelectState(int totalCount, int locationCount);

    int totalCount() const { return _totalCount; }
    int selectedCount() const { return _selectedCount; }
    bool autoSelected() const { return _autoSelected; }
    const QList<bool> &selectList() const { return _selectList; }
    bool isTicked(int position) const { return _selectList.value(position, false); }

    // A further location may be ticked only while fewer than totalCount are.
    bool mayTick() const { return _selectedCount < _totalCount; }
    // Every file has its location.
    bool isComplete() const { return _selectedCount == _totalCount && _totalCount > 0; }

    // A location tile changed. A tick beyond totalCount, or of a position that
    // does not exist, is refused: false, nothing changes.
    bool onItemCheck(int position, bool value);
    // The "Auto Select" tile changed. Ticked: keeps the hand-ticked locations
    // and fills up from the lowest of them upwards, then downwards (from 0 when
    // none is ticked). Unticked: clears every location.
    void onTapAutoSelect(bool value);

    // The ticked positions in ascending order: location i takes file i.
    QList<int> locations() const;

private:
    void _tick(int position);

    int _totalCount;
    int _selectedCount = 0;
    bool _autoSelected = false;
    QList<bool> _selectList;
};
