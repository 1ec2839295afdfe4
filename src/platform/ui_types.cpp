// The interface widgets as content sees them. Private state (a toggle's value, a slider's value, a
// rectangle's anchored position) is written straight into the member: the widget's Awake then shows it,
// the same as a value set before the widget woke.
#include "platform/field_codecs.h"
#include "platform/texture.h"
#include "platform/ui.h"

namespace pf {

// Each Reflect body pairs the name content uses for a field with the member that receives it, and
// adds the numeric limits for that field. The quoted names are the contract with content files: a
// member can be renamed freely as long as its string stays the same.
void RectTransform::Reflect(TypeInfoBuilder<RectTransform>& b) {
    b.Field("anchorMin", &RectTransform::anchorMin).Range(-10, 10);
    b.Field("anchorMax", &RectTransform::anchorMax).Range(-10, 10);
    b.Field("pivot", &RectTransform::pivot).Range(-10, 10);
    b.Field("sizeDelta", &RectTransform::sizeDelta).Range(-100000, 100000);
    // The content name has no trailing underscore, unlike the private member. Being a member
    // function is what lets Reflect take the address of private state.
    b.Field("anchoredPosition", &RectTransform::anchoredPosition_).Range(-100000, 100000);
}

void Canvas::Reflect(TypeInfoBuilder<Canvas>& b) {
    b.Field("referenceResolution", &Canvas::referenceResolution).Range(1, 100000);
    b.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).Range(0, 1);
    // The limits are those of a signed 16-bit integer, both ends included.
    b.Field("sortingOrder", &Canvas::sortingOrder).Range(-32768, 32767);
}

namespace {
// The fields live in the base Graphic, but the builder is typed by the concrete widget, so this is
// a template and T must derive from Graphic. Image and Text both call it, so a field added here
// becomes content of both.
template <class T>
void GraphicFields(TypeInfoBuilder<T>& b) {
    b.Field("color", &Graphic::color);
    b.Field("raycastTarget", &Graphic::raycastTarget);
    b.Field("blocker", &Graphic::blocker);
}

// The counterpart of GraphicFields for widgets derived from Selectable. Button and Toggle call it;
// Slider does not, so a field added here does not reach sliders.
template <class T>
void SelectableFields(TypeInfoBuilder<T>& b) {
    b.Field("interactable", &Selectable::interactable);
    b.Field("transition", &Selectable::transition);
    b.Field("targetGraphic", &Selectable::targetGraphic);
    b.Field("normalColor", &Selectable::normalColor);
    b.Field("pressedColor", &Selectable::pressedColor);
    b.Field("disabledColor", &Selectable::disabledColor);
}
}  // namespace

void Image::Reflect(TypeInfoBuilder<Image>& b) {
    GraphicFields(b);
    b.Field("sprite", &Image::sprite);
    // The content name is "imageType" although the member is plain type; searching the code for
    // the content name will not lead to the member.
    b.Field("imageType", &Image::type);
    b.Field("fillMethod", &Image::fillMethod);
    // One fixed range of four values, 0 to 3, serves every fill method; nothing here narrows it by
    // the chosen fillMethod.
    b.Field("fillOrigin", &Image::fillOrigin).Range(0, 3);
    b.Field("fillAmount", &Image::fillAmount).Range(0, 1);
    b.Field("fillClockwise", &Image::fillClockwise);
    b.Field("preserveAspect", &Image::preserveAspect);
}

void Text::Reflect(TypeInfoBuilder<Text>& b) {
    GraphicFields(b);
    b.Field("text", &Text::text);
    b.Field("fontSize", &Text::fontSize).Range(1, 1000);
    b.Field("alignment", &Text::alignment);
    b.Field("sprites", &Text::sprites);
    b.Field("outlineColor", &Text::outlineColor);
    b.Field("outlineWidth", &Text::outlineWidth).Range(0, 100);
}

void Button::Reflect(TypeInfoBuilder<Button>& b) {
    SelectableFields(b);
}

void Toggle::Reflect(TypeInfoBuilder<Toggle>& b) {
    SelectableFields(b);
    b.Field("isOn", &Toggle::isOn_);
    b.Field("graphic", &Toggle::graphic);
}

// The limits of value are constants, the same wide ones as for minValue and maxValue, and are not
// tied to the slider's own two ends. With minValue 0 and maxValue 1, a value of 5 is still within
// the range given here.
void Slider::Reflect(TypeInfoBuilder<Slider>& b) {
    b.Field("minValue", &Slider::minValue).Range(-1e9, 1e9);
    b.Field("maxValue", &Slider::maxValue).Range(-1e9, 1e9);
    b.Field("wholeNumbers", &Slider::wholeNumbers);
    b.Field("direction", &Slider::direction);
    b.Field("fillImage", &Slider::fillImage);
    b.Field("value", &Slider::value_).Range(-1e9, 1e9);
}

// deadZone and activeArea are limited to 0 to 1, while handleRange may go up to 10. The background
// and handle are references and carry no range.
void FloatingJoystick::Reflect(TypeInfoBuilder<FloatingJoystick>& b) {
    b.Field("background", &FloatingJoystick::background);
    b.Field("handle", &FloatingJoystick::handle);
    b.Field("deadZone", &FloatingJoystick::deadZone).Range(0, 1);
    b.Field("handleRange", &FloatingJoystick::handleRange).Range(0, 10);
    b.Field("activeArea", &FloatingJoystick::activeArea).Range(0, 1);
}

// Makes the widgets known to content by name. The enums come first, ahead of the components whose
// fields use them. Each quoted enumerator is the spelling content uses, so a new enumerator needs
// its own entry here before content can name it.
void RegisterUITypes() {
    DeclareEnum<ImageType>("ImageType", {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
    DeclareEnum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                           {"Vertical", FillMethod::Vertical},
                                           {"Radial360", FillMethod::Radial360}});
    DeclareEnum<TextAlignment>("TextAlignment", {{"UpperLeft", TextAlignment::UpperLeft},
                                                 {"UpperCenter", TextAlignment::UpperCenter},
                                                 {"UpperRight", TextAlignment::UpperRight},
                                                 {"MiddleLeft", TextAlignment::MiddleLeft},
                                                 {"MiddleCenter", TextAlignment::MiddleCenter},
                                                 {"MiddleRight", TextAlignment::MiddleRight},
                                                 {"LowerLeft", TextAlignment::LowerLeft},
                                                 {"LowerCenter", TextAlignment::LowerCenter},
                                                 {"LowerRight", TextAlignment::LowerRight}});
    DeclareEnum<Selectable::Transition>("Transition", {{"None", Selectable::Transition::None},
                                                       {"ColorTint", Selectable::Transition::ColorTint}});
    // The declared name is "SliderDirection" although the C++ type is the nested
    // Slider::Direction; Transition above keeps its bare nested name.
    DeclareEnum<Slider::Direction>("SliderDirection", {{"LeftToRight", Slider::Direction::LeftToRight},
                                                       {"RightToLeft", Slider::Direction::RightToLeft},
                                                       {"BottomToTop", Slider::Direction::BottomToTop},
                                                       {"TopToBottom", Slider::Direction::TopToBottom}});
    // Every type registered here has its Reflect function above, and a new widget needs both.
    RegisterComponent<RectTransform>("RectTransform");
    RegisterComponent<Canvas>("Canvas");
    RegisterComponent<Image>("Image");
    RegisterComponent<Text>("Text");
    RegisterComponent<Button>("Button");
    RegisterComponent<Toggle>("Toggle");
    RegisterComponent<Slider>("Slider");
    RegisterComponent<FloatingJoystick>("FloatingJoystick");
}

}  // namespace pf
