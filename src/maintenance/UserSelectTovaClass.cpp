/*
 * Lays out the model chooser on a fixed 600 by 400 white page: four text labels, four radio toggle
 * buttons made from the choices table, and a Continue button that starts disabled. Every toggle
 * reports to buttonClicked, which hands the chosen row's key count and Air flag to onChoice and
 * enables Continue; preselect takes the same path from a product name.
 */
#include "maintenance/UserSelectTovaClass.h"

namespace tova
{

namespace
{
constexpr int kRadioGroup = 15;
// The choice rows start at y 132 and step by 32 (132, 164, 196, 228), so the last row ends at 252,
// above the warning label at 272.
constexpr int kLabelX = 32, kLabelW = 536, kChoiceX = 144, kChoiceW = 420, kRowH = 24;
const char* const kChoiceTip = "Please be sure to select the correct connected device !";

void setUpLabel(juce::Label& label, const juce::String& text, bool bold, int y, juce::Component& parent)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(juce::Font("Arial", 15.0f, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour(juce::Label::textColourId, juce::Colours::black);
    label.setBounds(kLabelX, y, kLabelW, kRowH);
    parent.addAndMakeVisible(label);
}
} // namespace

// The order of these rows must match the names table below: the loop pairs them by index.
UserSelectTovaClass::UserSelectTovaClass()
    : choices{{&tova25USBChoice, 25, false},
              {&tova25BLEChoice, 25, true},
              {&tova37USBChoice, 37, false},
              {&tova37BLEChoice, 37, true}}
{
    setUpLabel(titleLabel, "An error occured while you upgraded the firmware of your ZAN device", true, 32,
               *this);
    setUpLabel(selectLabel, "Please select below the ZAN device which is connected", false, 56, *this);
    setUpLabel(connectedLabel, "The connected device is:", true, 88, *this);
    setUpLabel(warningLabel, "PLEASE BE SURE TO SELECT THE CORRECT DEVICE !\n", true, 272, *this);
    warningLabel.setJustificationType(juce::Justification::centred);
    warningLabel.setColour(juce::Label::textColourId, juce::Colours::red);

    const std::pair<const char*, const char*> names[] = {
        {"tova25USBChoice", "ZAN Tova25 Keys USB"},
        {"tova25BLEChoice", "ZAN Tova25 Keys USB + Bluetooth Low Energy"},
        {"tova37USBChoice", "ZAN Tova37 Keys USB"},
        {"tova37BLEChoice", "ZAN Tova37 Keys USB + Bluetooth Low Energy"},
    };
    int y = 132;
    for (size_t i = 0; i < std::size(choices); ++i, y += 32)
    {
        auto& b = *choices[i].button;
        b.setName(names[i].first);
        b.setButtonText(names[i].second);
        b.setTooltip(kChoiceTip);
        // Sharing one radio group id lets the framework turn the other three off when one is
        // turned on.
        b.setRadioGroupId(kRadioGroup);
        b.setColour(juce::ToggleButton::textColourId, juce::Colours::black);
        b.setBounds(kChoiceX, y, kChoiceW, kRowH);
        b.addListener(this);
        addAndMakeVisible(b);
    }

    continueButton.setName("continueButton");
    continueButton.setButtonText("Continue");
    continueButton.setTooltip(kChoiceTip);
    continueButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFFFF7C07));
    continueButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFFFF9D44));
    // Stays disabled until buttonClicked sees a choice turned on, so Continue cannot run with no
    // model chosen.
    continueButton.setEnabled(false);
    continueButton.addListener(this);
    addAndMakeVisible(continueButton);
    setSize(600, 400);
}

UserSelectTovaClass::~UserSelectTovaClass() = default;

void UserSelectTovaClass::preselect(const juce::String& productName)
{
    if (!productName.contains("Tova"))
        return;
    // For "Tova37-BT" both tests hold and tova37BLEChoice is chosen; a name with "Tova" but no
    // "37" falls to a 25-key row.
    const bool bluetooth = productName.contains("BT");
    juce::ToggleButton& chosen = productName.contains("37") ? (bluetooth ? tova37BLEChoice : tova37USBChoice)
                                                            : (bluetooth ? tova25BLEChoice : tova25USBChoice);
    // The state is set without notification and buttonClicked is then called directly, so onChoice
    // and the Continue button see the choice exactly as for a click.
    chosen.setToggleState(true, juce::dontSendNotification);
    buttonClicked(&chosen);
}

void UserSelectTovaClass::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
}

void UserSelectTovaClass::resized()
{
    // Centred horizontally, 56 above the bottom edge: at 600 by 400 this is x 240, y 344.
    continueButton.setBounds((getWidth() - 120) / 2, getHeight() - 56, 120, 28);
}

void UserSelectTovaClass::buttonClicked(juce::Button* button)
{
    if (button == &continueButton)
    {
        if (onContinue)
            onContinue();
        return;
    }
    // Only a button that ends up on reports, so a click that leaves a choice off calls nothing.
    for (const auto& c : choices)
        if (button == c.button && c.button->getToggleState())
        {
            if (onChoice)
                onChoice(c.keyCount, c.isAir);
            continueButton.setEnabled(true);
        }
}

} // namespace tova
