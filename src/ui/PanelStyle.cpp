/*
 * Applies the shared panel look to JUCE widgets. Each helper sets names, texts, tooltips and
 * palette colours on the component it is given and keeps no state, so calling it again just
 * restyles. The dark-page label and the reset and read buttons only supply fixed values and pass
 * them on to styleLabel and styleTextButton.
 */
#include "ui/PanelStyle.h"

namespace tova::panelstyle
{

juce::Font arial(float height)
{
    return juce::Font("Arial", height, juce::Font::plain);
}

void styleLabel(juce::Label& label, const juce::String& name, const juce::String& text, float height,
                juce::uint32 colour, juce::Justification justification)
{
    label.setName(name);
    // dontSendNotification means setting the text never calls the label's listeners, so styling
    // can run after listeners are attached.
    label.setText(text, juce::dontSendNotification);
    label.setFont(arial(height));
    label.setColour(juce::Label::textColourId, juce::Colour(colour));
    label.setJustificationType(justification);
}

void styleDarkPageLabel(juce::Label& label, const juce::String& name, const juce::String& text,
                        const juce::String& tooltip, juce::Justification justification)
{
    // Note height and the light colour come from here, not the caller; only the text, tooltip and
    // alignment vary.
    styleLabel(label, name, text, kNoteHeight, kDarkPageText, justification);
    label.setTooltip(tooltip);
}

void styleGroup(juce::GroupComponent& group, const juce::String& name, const juce::String& caption)
{
    group.setName(name);
    // Groups, toggles and sliders get the name as their component ID too; text buttons and labels
    // get only a name.
    group.setComponentID(name);
    group.setText(caption);
    group.setColour(juce::GroupComponent::outlineColourId, juce::Colour(palette::kOrange));
    group.setColour(juce::GroupComponent::textColourId, juce::Colour(kTextGrey));
}

void styleToggle(juce::ToggleButton& toggle, const juce::String& name, const juce::String& caption,
                 const juce::String& tooltip)
{
    toggle.setName(name);
    toggle.setComponentID(name);
    toggle.setButtonText(caption);
    toggle.setTooltip(tooltip);
}

void styleTextButton(juce::TextButton& button, const juce::String& name, const juce::String& caption,
                     const juce::String& tooltip)
{
    button.setName(name);
    button.setButtonText(caption);
    button.setTooltip(tooltip);
}

void styleSlider(juce::Slider& slider, const juce::String& name, const juce::String& tooltip,
                 int valueBoxWidth, int valueBoxHeight)
{
    slider.setName(name);
    slider.setComponentID(name);
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    // false makes the value box editable, so a value can be typed in as well as dragged.
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, valueBoxWidth, valueBoxHeight);
    slider.setColour(juce::Slider::thumbColourId, juce::Colour(palette::kOrange));
    slider.setColour(juce::Slider::textBoxTextColourId, juce::Colour(kTextGrey));
    slider.setTooltip(tooltip);
}

void styleResetButton(juce::TextButton& button)
{
    // Reset and read buttons both carry the name "new button"; only their captions and tooltips
    // tell them apart.
    styleTextButton(button, "new button", "Reset all to default",
                    "Click to reset this panel to default values");
}

void styleReadButton(juce::TextButton& button)
{
    styleTextButton(button, "new button", "Read all from Tova",
                    "Click to read all these parameters from the connected Tova");
}

} // namespace tova::panelstyle
