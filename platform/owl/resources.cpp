/*
 * Keeps one pointer to the program's resource set and finds entries in its lists by id. The set is
 * not copied, so it must outlive the lookups and the pointers they return. Without a set, lookups
 * give null.
 */
#include "platform/owl/resources.h"

namespace owl {
namespace {

struct ResourceState {
  const Resources* res = nullptr;
};
ResourceState& resource_state() {
  static ResourceState s;
  return s;
}

// When ids repeat, the first entry wins. The result points into the vector, so growing that list
// invalidates it.
template <class T>
const T* find_by_id(const std::vector<T>& list, int id) {
  for (const T& r : list)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace

void set_resources(const Resources* res) { resource_state().res = res; }

const MenuResource* find_menu(int id) {
  const Resources* r = resource_state().res;
  return r ? find_by_id(r->menus, id) : nullptr;
}
const AcceleratorTable* find_accelerators(int id) {
  const Resources* r = resource_state().res;
  return r ? find_by_id(r->accelerators, id) : nullptr;
}
const DialogTemplate* find_dialog(int id) {
  const Resources* r = resource_state().res;
  return r ? find_by_id(r->dialogs, id) : nullptr;
}
const IconResource* find_icon(int id) {
  const Resources* r = resource_state().res;
  return r ? find_by_id(r->icons, id) : nullptr;
}

}  // namespace owl
