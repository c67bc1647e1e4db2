#include "core/model/Row.ipp"
