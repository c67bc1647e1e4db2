#include "ui/lifecycle/ViewModel.hpp"

namespace orv::ui::lifecycle {

ViewModel::~ViewModel() = default;

platform::concurrent::Scope& ViewModel::viewModelScope() {
    if (!scope_) {
        if (!main_)
            throw platform::errors::StateError("A view model's scope is used before the model is in a store");
        scope_ = std::make_unique<platform::concurrent::Scope>("viewModelScope", main_);
        if (cleared_)
            scope_->cancel();
    }
    return *scope_;
}

void ViewModel::clear() {
    if (cleared_)
        return;
    cleared_ = true;
    if (scope_)
        scope_->cancel();
    onCleared();
}

ViewModelStore::~ViewModelStore() {
    clear();
}

void ViewModelStore::adopt(ViewModel& model) {
    model.main_ = main_;
}

void ViewModelStore::clear() {
    auto models = std::move(models_);
    models_.clear();
    for (auto& [key, model] : models)
        model->clear();
}

}  // namespace orv::ui::lifecycle
