"""The menu screens, the store, the feedback effects and the level: the start screen (name field, Play,
Settings, Store), the settings screen (music and vibration switches), the store (dresses, dances,
characters and powers, each a scrolling list, with the preview figures), the level screens and the loading
screen under HUD/Menus; the game-play screen's coin counter, reload button, praise text, emoji and coin
flight; the root `Level` with the level flow `GamePlay`, its content and the two rival keepers.

Every screen keeps to a centred box of 1000 x 1040 canvas units, so it fits the canvas in portrait
(1080 x 1920 units) and in landscape (1920 x 1080 units).
"""

from parts import bind, button, image, mesh, rect, stretch, text, ui, world_label
from scene_tree import Node

DARK = (0.15, 0.15, 0.2, 1)
WHITE = (1, 1, 1, 1)
GREEN = (0.3, 0.75, 0.35, 1)
BLUE = (0.3, 0.5, 0.85, 1)
ORANGE = (0.95, 0.6, 0.2, 1)
GOLD = (1, 0.85, 0.3, 1)

# Dress textures: no pictures, each named with the colour the window draws it in.
DRESS_COLOURS = ["E04848", "F08A2E", "F2CF3A", "9ACD32", "3BAA5C", "2AA5A0",
                 "3FC3E8", "3070E0", "5B4BC4", "A050C8", "F07AB4", "8B5A36"]
DRESSES = ["Dress%d#%s" % (i + 1, c) for i, c in enumerate(DRESS_COLOURS)]
DRESS_PRICES = [100, 300, 500, 500, 750, 750, 1000, 1000, 1500, 1500, 2000, 3000]
DANCES = ["Shuffle", "Twist", "Hop", "Sway", "Spin", "Robot", "Wave", "Stomp", "Bounce", "Swing", "Party"]
DANCE_PRICES = [100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1500]
# Characters: name, skin, hat colour, hat size (w, h).
CHARACTERS = [("Sam", (0.95, 0.78, 0.62, 1), (0.95, 0.8, 0.2, 1), (130, 34)),
              ("Robin", (0.78, 0.56, 0.4, 1), (0.85, 0.25, 0.25, 1), (120, 60)),
              ("Kim", (0.98, 0.86, 0.74, 1), (0.25, 0.6, 0.35, 1), (90, 110)),
              ("Noa", (0.55, 0.38, 0.26, 1), (0.6, 0.35, 0.8, 1), (140, 40))]
CHARACTER_PRICES = [0, 1000, 2500, 5000]
POWER_ICONS = ["icon_magnet", "icon_speed", "icon_cash", "icon_crates"]  # the template's four powers
POSITIVE_TEXTS = ["Great!", "Well done!", "Awesome!", "Super keeper!", "Fantastic!"]
HAPPY = ["emoji_happy", "emoji_grin"]
SAD = ["emoji_sad", "emoji_cry"]

MATERIALS = {
    # Every dressed figure has a material of its own: a dress changes only that figure.
    "PlayerDress": {"color": [0.2, 0.45, 0.85, 1]},
    "Rival1Dress": {"color": [0.85, 0.3, 0.3, 1]},
    "Rival2Dress": {"color": [0.3, 0.7, 0.4, 1]},
    "RivalCap1": {"color": [0.95, 0.95, 0.95, 1]},
    "RivalCap2": {"color": [0.2, 0.2, 0.25, 1]},
}
for _i, (_name, _skin, _hat, _) in enumerate(CHARACTERS):
    MATERIALS["PreviewDress%d" % (_i + 1)] = {"color": [0.8, 0.8, 0.85, 1]}
    MATERIALS["PreviewSkin%d" % (_i + 1)] = {"color": list(_skin)}
    MATERIALS["PreviewHat%d" % (_i + 1)] = {"color": list(_hat)}


def centred(pos, size):
    return rect((0.5, 0.5), pos=pos, size=size)


def words(name, s, r, size=40, color=WHITE, bold=False, align="MiddleCenter", active=None):
    return ui(name, r, text(s, size, color, align, bold), active=active)


def big_button(name, pos, size, colour, caption, bindings, caption_size=None, sprite="button"):
    b = ui(name, centred(pos, size), image(sprite, colour, raycast=True), button(*bindings))
    b.add(words("Label", caption, stretch(), size=caption_size or int(size[1] * 0.36), bold=True))
    return b


def close_button(name, pos, bindings):
    return ui(name, centred(pos, (100, 100)), image("close", (0.9, 0.3, 0.3, 1), raycast=True), button(*bindings))


def coin_pill(name, r, caption, caption_name, caption_size=32):
    p = ui(name, r, image("pill", (0, 0, 0, 0.55)))
    p.add(ui("Icon", rect((0, 0.5), pos=(30, 0), size=(44, 44)), image("coin")))
    p.add(words(caption_name, caption, rect((0, 0), (1, 1), pos=(22, 0), size=(-60, 0)), size=caption_size, bold=True))
    return p


def screen(name, colour, active=False):
    return ui(name, stretch(), image("none", colour, raycast=True), active=active)


class Screens:
    def __init__(self, hud):
        self.hud = hud
        self.zoo = hud.zoo
        self.f = hud.f
        self.level = self.zoo.level

    def gp(self, method, argument=None):
        return bind(self.level, "GamePlay", method, argument)

    # ---- start and settings ------------------------------------------------------------------------
    def start_screen(self, menus):
        # The game opens on it: it holds the zoo controller and hides the joystick until Play.
        s = self.hud.reg(menus.add(screen("StartScreen", (0.1, 0.15, 0.25, 0.97), active=True)))
        s.add(words("Title", "ZOO KEEPER", centred((0, 420), (960, 170)), size=110, color=GOLD, bold=True))
        s.add(words("Subtitle", "Feed them, grow them, open the gates", centred((0, 320), (960, 70)), size=40))
        s.add(words("NameLabel", "Your name", centred((0, 210), (700, 60)), size=40, color=(0.8, 0.85, 0.95, 1)))
        field = s.add(ui("PlayerNameField", centred((0, 120), (700, 110)), image("field", (1, 1, 1, 0.95), raycast=True),
                         {"type": "InputField", "text": "", "placeholder": "Player", "characterLimit": 16,
                          "onEndEdit": [bind(s, "StartScreen", "OnEndEditPlayerName")]}))
        menu = s.add(ui("Menu", centred((0, -335), (560, 290))))
        menu.add(big_button("SettingButton", (0, 75), (520, 120), BLUE, "SETTINGS",
                            [bind(s, "StartScreen", "OnSettingButtonPressed")]))
        menu.add(big_button("StoreButton", (0, -75), (520, 120), ORANGE, "STORE",
                            [bind(s, "StartScreen", "OnStoreButtonPressed")]))
        # Play is the screen's own (and last) button: the gamepad's A presses it.
        s.add(big_button("StartButton", (0, -60), (560, 150), GREEN, "PLAY",
                         [bind(s, "StartScreen", "OnStartButtonPressed"), self.gp("AssignLevelStartValues"),
                          self.gp("ChangeBotDress"), self.gp("SetTextureToCatcherFromStore", "true")]))
        s.comp({"type": "StartScreen", "PlayerNameField": field,
                "PlayerNameLabel": self.zoo.keeper_name.child("Text")})

    def setting_screen(self, menus):
        s = self.hud.reg(menus.add(screen("SettingScreen", (0, 0, 0, 0.6))))
        p = s.add(ui("Panel", centred((0, 0), (800, 860)), image("popup", (0.98, 0.95, 0.88, 1), raycast=True)))
        p.add(words("Title", "Settings", centred((0, 340), (700, 100)), size=64, color=DARK, bold=True))
        switches = {}
        for row, (bname, caption, method, img) in enumerate((
                ("MusicButton", "Music", "OnMusicButtonPressed", "Image_Music"),
                ("VibrationButton", "Vibration", "OnVibrateButtonPressed", "Image_Vibrate"))):
            b = p.add(ui(bname, centred((0, 160 - row * 180), (640, 150)), image("button", BLUE, raycast=True),
                         button(bind(s, "SettingScreen", method))))
            b.add(words("Label", caption, rect((0, 0), (1, 1), pos=(40, 0), size=(-80, 0)), size=52, bold=True,
                        align="MiddleLeft"))
            switches[img] = b.add(ui(img, rect((1, 0.5), pos=(-30, 0), size=(150, 80), pivot=(1, 0.5)),
                                     image("switch_on", (0.3, 0.8, 0.4, 1))))
        p.add(big_button("StoreButton", (0, -200), (640, 130), ORANGE, "STORE",
                         [bind(s, "SettingScreen", "OnStoreButtonPressed")]))
        p.add(close_button("CloseButton", (340, 370), [bind(s, "SettingScreen", "OnCloseButtonPressed")]))
        s.comp({"type": "SettingScreen", "Sprite_Off_Music": "switch_off", "Sprite_On_Music": "switch_on",
                "Sprite_Off_Vibrate": "switch_off", "Sprite_On_Vibrate": "switch_on",
                "Image_Music": switches["Image_Music"], "Image_Vibrate": switches["Image_Vibrate"]})

    # ---- the store ---------------------------------------------------------------------------------
    def slot_parts(self, slot, coin_pos, usable_pos, coin_size=(170, 52)):
        c = slot.add(coin_pill("CoinPanel", rect((0.5, 0), pos=coin_pos, size=coin_size, pivot=(0.5, 0)), "0",
                               "Text_CoinCount"))
        slot.add(words("Text_Usable", "", rect((0.5, 0), pos=usable_pos, size=(coin_size[0] + 20, 52), pivot=(0.5, 0)),
                       size=30, color=DARK, bold=True))
        return c

    def item_slot(self, store, i, method, caption, picture, picture_colour=WHITE):
        col, row = (i - 1) % 3, (i - 1) // 3
        slot = ui("Slot%d" % i, rect((0.5, 1), pos=(-210 + 210 * col, -15 - 210 * row), size=(190, 190), pivot=(0.5, 1)),
                  image("button", (0.95, 0.95, 0.97, 1), raycast=True), button(bind(store, "StoreScreen", method, str(i))))
        slot.add(ui("Picture", centred((0, 30), (100, 100)), image(picture, picture_colour)))
        if caption:
            slot.add(words("Caption", caption, centred((0, 72), (180, 40)), size=26, color=DARK, bold=True))
        self.slot_parts(slot, (0, 12), (0, 12))
        slot.add(ui("Image_Border", stretch(), image("frame", (1, 0.7, 0.1, 1))))
        return slot

    def scroll_panel(self, panel, name, rows, row_height, pad=15):
        sp = panel.add(ui(name, stretch(), image("panel", (0, 0, 0, 0.25), raycast=True), {"type": "RectMask"}))
        content = sp.add(ui("MainContent", rect((0, 1), (1, 1), pos=(0, 0), size=(0, rows * row_height + pad),
                                                 pivot=(0.5, 1))))
        sp.comp({"type": "ScrollRect", "content": content, "vertical": True, "horizontal": False,
                 "scrollSensitivity": 60})
        return content

    def figure(self, parent, i, name, hat_size):
        f = parent.add(ui("Character%d" % i, centred((0, 0), (10, 10)),
                          {"type": "Animator", "controller": "preview",
                           "parameters": [{"name": "AnimatorIndex", "type": "Int", "intValue": 0}]},
                          active=(i == 1)))
        # The parts lie in the figure's x-y plane, in canvas units; the window draws them flat.
        f.add(Node("Stick_Man")).comp(mesh("Capsule", "PreviewDress%d" % i, (130, 300, 130), (0, 150, 0)))
        f.add(Node("Head")).comp(mesh("Sphere", "PreviewSkin%d" % i, (110, 110, 110), (0, 350, 0)))
        f.add(Node("Hat")).comp(mesh("Box", "PreviewHat%d" % i, (hat_size[0], hat_size[1], 100),
                                     (0, 395 + hat_size[1] / 2, 0)))
        f.add(words("Name", name, centred((0, -40), (260, 50)), size=34, bold=True))
        return f

    def store_screen(self, menus):
        s = self.hud.reg(menus.add(screen("StoreScreen", (0.12, 0.16, 0.28, 1))))
        store = s
        s.add(words("Title", "STORE", centred((-330, 470), (320, 90)), size=64, color=GOLD, bold=True))
        coins = s.add(coin_pill("Coins", centred((130, 470), (320, 90)), "0", "Text_Coins", caption_size=44))
        coins.comp({"type": "CoinTextUpdater", "txtCoins": coins.child("Text_Coins")})
        s.add(big_button("CoinPlusButton", (340, 470), (90, 90), GREEN, "+",
                         [bind(store, "StoreScreen", "OnCoinPlusButtonPressed")], caption_size=60))
        s.add(close_button("CloseButton", (450, 470), [bind(store, "StoreScreen", "OnCloseButtonPressed")]))
        tabs = {}
        for k, (field, caption) in enumerate((("Button_DressTab", "DRESSES"), ("Button_AnimationTab", "DANCES"),
                                              ("Button_CharacterTab", "CHARACTERS"), ("Button_PowerTab", "POWERS"))):
            tabs[field] = s.add(big_button(field, (-375 + 250 * k, 360), (240, 90), BLUE, caption,
                                           [bind(store, "StoreScreen", "OnTabChangeButtonPressed", str(k + 1))],
                                           caption_size=30, sprite="tab_off"))
        preview = s.add(ui("PreviewPanel", centred((-330, 20), (300, 560)), image("panel", (1, 1, 1, 0.1))))
        characters = preview.add(ui("CharacterParent", centred((0, -200), (10, 10))))
        for i, (name, _skin, _hat, hat_size) in enumerate(CHARACTERS):
            self.figure(characters, i + 1, name, hat_size)
        buy = s.add(ui("Button_BuyItem", centred((-330, -340), (300, 120)), image("button", GREEN, raycast=True),
                       button(bind(store, "StoreScreen", "OnItemBuyButtonPressed")), active=False))
        buy.add(ui("Icon", rect((0, 0.5), pos=(50, 0), size=(60, 60)), image("coin")))
        buy.add(words("Text", "0", rect((0, 0), (1, 1), pos=(35, 0), size=(-90, 0)), size=48, bold=True))
        panels = {}
        area = centred((170, -10), (660, 640))

        def item_panel(field, scroll, items, method, picture):
            p = s.add(ui(field, dict(area), active=False))
            content = self.scroll_panel(p, scroll, (len(items) + 2) // 3, 210)
            for i, (caption, sprite, colour) in enumerate(items):
                content.add(self.item_slot(store, i + 1, method, caption, sprite or picture, colour))
            panels[field] = p

        item_panel("DressPanel", "ScrollPanel_Dress",
                   [("", "round", [int(c[k:k + 2], 16) / 255 for k in (0, 2, 4)] + [1]) for c in DRESS_COLOURS],
                   "OnDressButtonPressed", "round")
        item_panel("AnimationPanel", "ScrollPanel_Animation", [(d, "icon_dance", WHITE) for d in DANCES],
                   "OnAnimationButtonPressed", "icon_dance")
        item_panel("CharacterPanel", "ScrollPanel_Character", [(c[0], "round", c[1]) for c in CHARACTERS],
                   "OnCharacterButtonPressed", "round")
        p = s.add(ui("PowerPanel", dict(area), active=False))
        content = self.scroll_panel(p, "ScrollPanel_Power", len(POWER_ICONS), 150)
        for i, icon in enumerate(POWER_ICONS):
            slot = content.add(ui("Slot%d" % (i + 1), rect((0.5, 1), pos=(0, -15 - 150 * i), size=(620, 140),
                                                            pivot=(0.5, 1)),
                                  image("button", (0.95, 0.95, 0.97, 1), raycast=True),
                                  button(bind(store, "StoreScreen", "OnPowerButtonPressed", str(i + 1)))))
            slot.add(ui("Picture", rect((0, 0.5), pos=(70, 0), size=(96, 96)), image(icon)))
            slot.add(words("Text_PowerDesc", "", rect((0, 0.5), pos=(140, 22), size=(300, 56), pivot=(0, 0.5)), size=38,
                           color=DARK, bold=True, align="MiddleLeft"))
            slot.add(words("Owned", "Owned:", rect((0, 0.5), pos=(140, -30), size=(120, 44), pivot=(0, 0.5)), size=28,
                           color=DARK, align="MiddleLeft"))
            count = slot.add(words("Text_Count", "0", rect((0, 0.5), pos=(262, -30), size=(80, 44), pivot=(0, 0.5)),
                                   size=30, color=DARK, bold=True, align="MiddleLeft"))
            count.comp({"type": "PowerCountUpdater", "powerID": i + 1, "txtCount": count})
            slot.add(coin_pill("CoinPanel", rect((1, 0.5), pos=(-20, 0), size=(170, 56), pivot=(1, 0.5)), "0",
                               "Text_CoinCount"))
            slot.add(ui("Image_Locked", rect((1, 0.5), pos=(-140, 0), size=(60, 60), pivot=(1, 0.5)), image("icon_lock")))
            slot.add(words("Text_Usable", "", rect((1, 0.5), pos=(-20, 0), size=(120, 56), pivot=(1, 0.5)), size=30,
                           color=DARK, bold=True))
            slot.add(ui("Image_Border", stretch(), image("frame", (1, 0.7, 0.1, 1))))
        panels["PowerPanel"] = p
        popup = s.add(ui("NotEnoughCoinPopup", centred((0, 0), (720, 420)), image("popup", (0.98, 0.95, 0.88, 1),
                                                                                   raycast=True), active=False))
        popup.add(words("Title", "Not enough coins", centred((0, 120), (660, 90)), size=56, color=DARK, bold=True))
        popup.add(words("Hint", "Collect more in the zoo, or use +", centred((0, 30), (660, 60)), size=36, color=DARK))
        popup.add(big_button("OkButton", (0, -110), (300, 120), GREEN, "OK",
                             [bind(store, "StoreScreen", "OnOkButtonPressedInNotEnoughCoin")]))
        c = {"type": "StoreScreen", "DressPriceList": DRESS_PRICES, "AnimationPriceList": DANCE_PRICES,
             "CharacterPriceList": CHARACTER_PRICES, "Button_BuyItem": buy, "Image_TabEnable": "tab_on",
             "Image_TabDisable": "tab_off", "CharacterParent": characters, "NotEnoughCoinPopup": popup}
        c.update(panels)
        c.update(tabs)
        s.comp(c)

    # ---- the level screens -------------------------------------------------------------------------
    def level_screen(self, menus, name, colour, title, reward, first, first_caption, first_bindings, delay_type):
        """first_bindings: the first button's bindings, given the screen."""
        s = self.hud.reg(menus.add(screen(name, colour)))
        first_bindings = first_bindings(s)
        s.add(words("Title", title, centred((0, 300), (960, 150)), size=96, color=GOLD, bold=True))
        s.add(coin_pill("Reward", centred((0, 140), (300, 100)), "+%d" % reward, "Text", caption_size=52))
        a = s.add(big_button(first, (0, -80), (480, 140), GREEN, first_caption, first_bindings))
        home = s.add(big_button("Button_Home", (0, -250), (480, 120), BLUE, "HOME",
                                [bind(self.hud.hud_root, "ScreenContainer", "OnHomeButtonPressed")]))
        s.comp({"type": delay_type, first: a, "Button_Home": home, "coinValue": reward})
        return s

    def menus(self, menus):
        self.start_screen(menus)
        self.setting_screen(menus)
        self.store_screen(menus)
        self.level_screen(menus, "LevelCompleteScreen", (0.1, 0.3, 0.15, 0.96), "Level complete!", 100,
                          "Button_Next", "NEXT", lambda s: [self.gp("OnNextbuttonPressed")], "LevelCompleteScreen")
        # Retry closes the screen (which pays), brings the game-play screen back and reloads the level.
        self.level_screen(menus, "LevelFailedScreen", (0.32, 0.1, 0.1, 0.96), "Level failed", 25,
                          "Button_Retry", "RETRY",
                          lambda s: [bind(s, "GameObject", "SetActive", "false"),
                                     bind(self.f["GamePlayScreen"], "GameObject", "SetActive", "true"),
                                     self.gp("OnReloadButtonPressed")], "LevelFailedScreen")
        loading = self.hud.reg(menus.add(screen("LoadingScreen", (0.08, 0.1, 0.16, 1))))
        loading.add(words("Text", "Loading...", centred((0, 0), (800, 120)), size=72, bold=True))

    # ---- the game-play screen's feedback -----------------------------------------------------------
    def gameplay(self, g, effects):
        g.active = False  # shown by Play
        g.comp({"type": "GamePlayScreen", "AnimalsIconParent": g.child("FeedIndicators")})
        counter = g.child("TopBar").child("CoinCounter")
        counter.comp({"type": "CoinTextUpdater", "txtCoins": counter.child("CoinText")})
        r = g.add(ui("ReloadButton", rect((1, 1), pos=(-160, -190), size=(140, 110), pivot=(1, 1)),
                     image("button", (0.2, 0.2, 0.25, 0.8), raycast=True), button(self.gp("OnReloadButtonPressed"))))
        r.add(words("Label", "RELOAD", stretch(), size=28, bold=True))
        holder = effects.add(ui("FlyerTextHolder", centred((0, 250), (960, 150))))
        flyer = holder.add(ui("FlyerText", stretch(), text("Great!", 84, GOLD, bold=True),
                              {"type": "Outline", "effectColor": [0.3, 0.15, 0, 1], "effectDistance": [3, -3]},
                              active=False))
        flyer.comp({"type": "TextFlyerEffect", "moveSpeed": 50, "fadeSpeed": 1, "myTextComponent": flyer,
                    "initialOutlineColor": [0.3, 0.15, 0, 1], "myOutlineComponent": flyer, "myInitialPosition": flyer,
                    "msg": "Great!"})
        holder = effects.add(ui("FlyerEmojiHolder", centred((0, 440), (200, 200))))
        emoji = holder.add(ui("FlyerEmoji", centred((0, 0), (160, 160)), image(HAPPY[0]), active=False))
        emoji.comp({"type": "ImageFlyerEffect", "moveSpeed": 50, "fadeSpeed": 1, "myImageComponent": emoji,
                    "myInitialPosition": emoji})
        start = effects.add(ui("CoinFlightStart", centred((0, -100), (10, 10))))
        # The spawner's unit is 100 canvas units, so that the coins' bends (0.2 units) show.
        flight = effects.add(Node("CoinFlight", scale=(100, 100, 1)))
        flight.comp(centred((0, 0), (10.8, 19.2)))
        flight.comp({"type": "CoinCollectAnimation", "CoinObject": self.zoo.T["FlyingCoin"], "CoinStartPosition": start,
                     "CoinEndPosition": self.f["CoinObj"]})
        self.zoo.flyers = (flyer, emoji)


def flying_coin_template():
    t = Node("FlyingCoin")
    t.template = True
    t.comp(centred((0, 0), (0.7, 0.7)))
    t.comp(image("coin"))
    t.comp({"type": "SlerpTest", "timeToTravel": 1, "TimeDecreaseFactor": 1})
    return t


def build_menus(hud, menus):
    Screens(hud).menus(menus)


def build_gameplay(hud, gameplay, effects):
    Screens(hud).gameplay(gameplay, effects)


def rival(name, pos, dress, cap, label):
    r = Node(name, pos=pos, rot=(0, 160, 0))
    r.add(Node("Stick_Man")).comp(mesh("Capsule", dress, (1.2, 2.4, 1.2), (0, 1.2, 0), shadow=True))
    r.add(Node("Cap", pos=(0, 2.45, 0.1))).comp(mesh("Box", cap, (0.9, 0.25, 1.1)))
    r.add(world_label("Name", label, (0, 3.6, 0), rot=(45, 160, 0), width=5, size=120, order=-1))
    return r


def build_level(zoo, keeper_model, camera):
    """The level flow on the root Level: the spawned content's parent, the level content with the two
    rival keepers on the plaza beside the keeper's start, and the player figure (the keeper's model)."""
    level = zoo.level
    spawned = level.add(Node("SpawnedContent"))
    content = level.add(Node("LevelContent"))
    r1 = content.add(rival("Rival1", (-20, 0, 22), "Rival1Dress", "RivalCap1", "Robin"))
    r2 = content.add(rival("Rival2", (4, 0, 22), "Rival2Dress", "RivalCap2", "Kim"))
    flyer, emoji = zoo.flyers
    level.comp({"type": "GamePlay", "MyPlayer": keeper_model,
                "ListOfPlayers": [{"playerObject": keeper_model, "playerIndex": 0, "PlayerName": "You"},
                                  {"playerObject": r1, "playerIndex": 1, "PlayerName": "Robin"},
                                  {"playerObject": r2, "playerIndex": 2, "PlayerName": "Kim"}],
                "FlyerTextObject": flyer, "FlyerEmojiObject": emoji, "Image_Flyer": emoji,
                "ListOfPositiveText": POSITIVE_TEXTS, "ListOfHappyImages": HAPPY, "ListOfSadImages": SAD,
                "LevelParent": spawned, "currentLevelObject": content, "Camera_Main": camera})
    zoo.root(level)
    return level


def character_textures():
    """The profile's dress textures: every character has the twelve dresses."""
    return [{"CharacterID": i + 1, "TextureList": DRESSES} for i in range(len(CHARACTERS))]
