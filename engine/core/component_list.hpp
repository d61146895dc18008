#pragma once
// A list of components in creation order, for the world's loops and indexes: the live components, the
// components of one type, the components each frame phase runs.
//
// Appending (a newer component) is O(1), inserting an older one shifts what follows it, and removing
// leaves a hole (O(log n)) that a later squeeze() takes out, so that destroying a component never walks
// the whole list. A walk (forEachBefore) visits in creation order whatever is listed when it gets there,
// also when the hooks it runs insert or remove components: a component inserted behind the walk is
// not visited, one inserted ahead of it is, one removed ahead of it is not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace engine {

class Component;

class ComponentList {
 public:
  struct Entry {
    std::uint64_t order;  // the component's creation order
    Component* component;  // null: a hole
  };

  // Lists c under its creation order (a no-op when it is listed).
  void insert(Component& c, std::uint64_t order) {
    if (entries_.empty() || entries_.back().order < order) {
      entries_.push_back(Entry{order, &c});
      return;
    }
    auto it = find(order);
    if (it != entries_.end() && it->order == order) {
      if (!it->component) --holes_;
      it->component = &c;
      return;
    }
    entries_.insert(it, Entry{order, &c});
    ++shifts_;
  }

  // Unlists the component of that creation order (a no-op when none is listed).
  void remove(std::uint64_t order) {
    auto it = find(order);
    if (it == entries_.end() || it->order != order || !it->component) return;
    it->component = nullptr;
    ++holes_;
  }

  // Takes the holes out once they are many (never during a walk).
  void squeeze() {
    if (walking_ > 0 || holes_ < 32 || holes_ * 4 < entries_.size()) return;
    std::erase_if(entries_, [](const Entry& e) { return e.component == nullptr; });
    holes_ = 0;
    ++shifts_;
  }

  void clear() {
    entries_.clear();
    holes_ = 0;
    ++shifts_;
  }

  std::size_t size() const { return entries_.size() - holes_; }
  bool empty() const { return size() == 0; }

  // Calls f for each listed component created before `limit` (a creation order), in creation order.
  template <class F>
  void forEachBefore(std::uint64_t limit, F&& f) {
    Walk walk(walking_);
    std::size_t i = 0;
    std::uint64_t seen = shifts_;
    std::uint64_t last = 0;
    bool started = false;
    for (;;) {
      if (seen != shifts_) {  // entries moved: find the place after the last one visited
        seen = shifts_;
        i = started ? static_cast<std::size_t>(find(last + 1) - entries_.begin()) : 0;
      }
      if (i >= entries_.size()) break;
      const Entry e = entries_[i++];
      if (e.order >= limit) break;
      last = e.order;
      started = true;
      if (e.component) f(*e.component);
    }
  }

  // Iteration over the listed components (holes skipped). The list must not change meanwhile.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Component*;
    using difference_type = std::ptrdiff_t;
    using pointer = Component* const*;
    using reference = Component* const&;

    const_iterator() = default;
    const_iterator(const Entry* at, const Entry* end) : at_(at), end_(end) { skip(); }
    reference operator*() const { return at_->component; }
    const_iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

   private:
    void skip() {
      while (at_ != end_ && !at_->component) ++at_;
    }
    const Entry* at_ = nullptr;
    const Entry* end_ = nullptr;
  };
  const_iterator begin() const {
    const Entry* b = entries_.data();
    return const_iterator(b, b + entries_.size());
  }
  const_iterator end() const {
    const Entry* e = entries_.data() + entries_.size();
    return const_iterator(e, e);
  }

 private:
  struct Walk {
    explicit Walk(int& n) : n_(n) { ++n_; }
    ~Walk() { --n_; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    int& n_;
  };

  std::vector<Entry>::iterator find(std::uint64_t order) {
    return std::lower_bound(entries_.begin(), entries_.end(), order,
                            [](const Entry& e, std::uint64_t o) { return e.order < o; });
  }

  std::vector<Entry> entries_;
  std::size_t holes_ = 0;
  std::uint64_t shifts_ = 0;  // grows whenever entries move
  int walking_ = 0;
};

}  // namespace engine
