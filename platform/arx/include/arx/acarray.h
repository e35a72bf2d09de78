// The host's growable array and the typed arrays of the geometry library.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <vector>

// A contiguous array with a logical length (the elements in use) and a grow
// length (the fewest slots added when it runs full; a full array grows by
// half its size when that is more, so that appending n elements one by one
// costs O(n)). Indices are ints. Access outside the logical length throws
// std::out_of_range.
template <typename T>
class AcArray {
 public:
  explicit AcArray(int initPhysicalLength = 0, int initGrowLength = 8)
      : m_GrowLength(initGrowLength > 0 ? initGrowLength : 8) {
    if (initPhysicalLength > 0) m_Items.reserve(static_cast<size_t>(initPhysicalLength));
  }

  int length() const { return static_cast<int>(m_Items.size()); }
  int logicalLength() const { return length(); }
  int physicalLength() const { return static_cast<int>(m_Items.capacity()); }
  int growLength() const { return m_GrowLength; }
  bool isEmpty() const { return m_Items.empty(); }

  AcArray& setLogicalLength(int n) {
    m_Items.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return *this;
  }
  AcArray& setPhysicalLength(int n) {
    size_t want = n > 0 ? static_cast<size_t>(n) : 0;
    if (want < m_Items.size()) m_Items.resize(want);
    m_Items.shrink_to_fit();
    m_Items.reserve(want);
    return *this;
  }
  AcArray& setGrowLength(int n) {
    if (n > 0) m_GrowLength = n;
    return *this;
  }

  T& operator[](int i) { return m_Items[checked(i)]; }
  const T& operator[](int i) const { return m_Items[checked(i)]; }
  T& at(int i) { return m_Items[checked(i)]; }
  const T& at(int i) const { return m_Items[checked(i)]; }
  T& first() { return at(0); }
  const T& first() const { return at(0); }
  T& last() { return at(length() - 1); }
  const T& last() const { return at(length() - 1); }
  AcArray& setAt(int i, const T& value) {
    m_Items[checked(i)] = value;
    return *this;
  }

  // Appends and returns the index of the new element.
  int append(const T& value) {
    grow(1);
    m_Items.push_back(value);
    return length() - 1;
  }
  AcArray& append(const AcArray& other) {
    grow(other.length());
    m_Items.insert(m_Items.end(), other.m_Items.begin(), other.m_Items.end());
    return *this;
  }
  // Inserts before index (index == length() appends).
  AcArray& insertAt(int index, const T& value) {
    if (index < 0 || index > length()) throw std::out_of_range("AcArray::insertAt");
    grow(1);
    m_Items.insert(m_Items.begin() + index, value);
    return *this;
  }
  AcArray& removeAt(int index) {
    m_Items.erase(m_Items.begin() + checked(index));
    return *this;
  }
  AcArray& removeFirst() { return removeAt(0); }
  AcArray& removeLast() { return removeAt(length() - 1); }
  // Removes the first element equal to value at or after start.
  bool remove(const T& value, int start = 0) {
    int i = findFrom(value, start);
    if (i < 0) return false;
    removeAt(i);
    return true;
  }
  AcArray& removeAll() {
    m_Items.clear();
    return *this;
  }
  AcArray& removeSubArray(int startIndex, int endIndex) {
    checked(startIndex);
    checked(endIndex);
    if (endIndex >= startIndex)
      m_Items.erase(m_Items.begin() + startIndex, m_Items.begin() + endIndex + 1);
    return *this;
  }

  bool contains(const T& value, int start = 0) const { return findFrom(value, start) >= 0; }
  bool find(const T& value, int& index, int start = 0) const {
    int i = findFrom(value, start);
    if (i < 0) return false;
    index = i;
    return true;
  }
  // The index of the first element equal to value at or after start, or -1.
  int findFrom(const T& value, int start = 0) const {
    for (int i = std::max(start, 0); i < length(); ++i)
      if (m_Items[static_cast<size_t>(i)] == value) return i;
    return -1;
  }

  AcArray& reverse() {
    std::reverse(m_Items.begin(), m_Items.end());
    return *this;
  }
  AcArray& swap(int i, int j) {
    std::swap(m_Items[checked(i)], m_Items[checked(j)]);
    return *this;
  }

  T* asArrayPtr() { return m_Items.data(); }
  const T* asArrayPtr() const { return m_Items.data(); }
  T* begin() { return m_Items.data(); }
  T* end() { return m_Items.data() + m_Items.size(); }
  const T* begin() const { return m_Items.data(); }
  const T* end() const { return m_Items.data() + m_Items.size(); }

  bool operator==(const AcArray& other) const { return m_Items == other.m_Items; }
  bool operator!=(const AcArray& other) const { return !(*this == other); }

 private:
  size_t checked(int i) const {
    if (i < 0 || i >= length()) throw std::out_of_range("AcArray index out of range");
    return static_cast<size_t>(i);
  }
  void grow(int extra) {
    size_t need = m_Items.size() + static_cast<size_t>(extra);
    size_t capacity = m_Items.capacity();
    if (need > capacity)
      m_Items.reserve(std::max(need, capacity + std::max(static_cast<size_t>(m_GrowLength), capacity / 2)));
  }

  std::vector<T> m_Items;
  int m_GrowLength;
};

#include <arx/ge_point2d.h>
#include <arx/ge_point3d.h>

typedef AcArray<AcGePoint2d> AcGePoint2dArray;
typedef AcArray<AcGeVector2d> AcGeVector2dArray;
typedef AcArray<AcGePoint3d> AcGePoint3dArray;
typedef AcArray<AcGeVector3d> AcGeVector3dArray;
typedef AcArray<double> AcGeDoubleArray;
typedef AcArray<int> AcGeIntArray;
typedef AcArray<void*> AcGeVoidPointerArray;
typedef AcArray<void*> AcDbVoidPtrArray;
typedef AcArray<double> AcDbDoubleArray;
typedef AcArray<int> AcDbIntArray;
