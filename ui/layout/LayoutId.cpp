#include "ui/layout/LayoutId.hpp"

#include <memory>

namespace orv::ui::layout {

namespace {
// Without a value key: two ids cannot be told apart by bits, so the parent always measures again.
class LayoutIdElement final : public ParentDataElement {
  public:
    explicit LayoutIdElement(runtime::AnyKey id) : id_(std::move(id)) {}
    void apply(ParentData& data) const override { data.layoutId = id_; }

  private:
    runtime::AnyKey id_;
};
}  // namespace

Modifier layoutId(runtime::AnyKey id) {
    return Modifier().then(std::make_shared<const LayoutIdElement>(std::move(id)));
}

}  // namespace orv::ui::layout
