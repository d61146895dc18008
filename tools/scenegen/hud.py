"""The HUD: one screen-space canvas (reference 1080 x 1920, portrait, matching width and height half and
half) with the HUD registry ScreenContainer and every object it refers to, named as its fields.

Layout: the top bar (coins, visitors, ticket price) hangs from the top edge; feed indicators from the top
left corner; banners from the top centre; the settings, store and map buttons from the top right corner;
popups (820 x 860) and their hints sit in the centre; tutorial panels stand on the bottom edge without
catching touches, so the joystick panel of the keeper canvas below keeps working. Everything fits a
landscape window of 1920 x 1080 as well (the canvas is then 1920 x 1080 units).
"""

import animals as A
import fields as F
import screens as S
from parts import animator, bind, button, canvas_overlay, image, label, particles, rect, stretch, ui
from scene_tree import Node

WHITE = (1, 1, 1, 1)
DARK = (0.15, 0.15, 0.2, 1)
GRAY = (0.55, 0.55, 0.55, 0.92)
POPUP_SIZE = (820, 860)

LINES = [
    # prefix, land text, add text, title, land op, add op, add gray op, merge op, merge gray op,
    # feed indicator, tier icons, hungry banner, first-open banner, first land price
    ("Lion", "lionUpgrade", "Lion_Animal_Add_Coin", "Lions", "UpgradeLionPlace", "AddAnimal", "AddanimalGray",
     "MargeAnimal", "MargeAnimalGray", "lionFeed", ("Cat", "Tiger", "Lion"), "AnimalHungry", None, 1000, 1000),
    ("Monster", "MonsterUpgrade", "Monster_Add_Coin", "Monsters", "UpgradeMonsterPlace", "AddMonsterAnimal",
     "AddMonsterGray", "MargeMonsterAnimal", "MargeMonsterGray", "MonsterFeed", ("Popy", "Bat", "Orc"),
     "MonsterHungry", "MonsterUnlock", 2000, 1000),
    ("Unicorn", "UnicornUpgrade", "Unicorn_Add_Coin", "Unicorns", "UpgradeUnicornPlace", "AddUnicornAnimal",
     "AddUnicornGray", "MargeUnicornAnimal", "MargeUnicornGray", "UnicornFeed", ("Donkey", "Horse", "Unicorn"),
     "UnicornHungry", "UnicornUnlock", 4000, 2000),
    ("Dinosour", "DinosourUpgrade", "Dinosour_Add_Coin", "Dinosaurs", "UpgradeDinosourPlace", "AddDinosourAnimal",
     "AddDinosourGray", "MargeDinosourAnimal", "MargeDinosourGray", "DinosourFeed", ("Little", "TRex", "MaxDragon"),
     "DinosaurHungry", "DinosourUnlock", 6000, 5000),
]


# The kinds of each line, tier by tier, as their models are named (tools/scenegen/animals.py).
KINDS = {"Lion": ("Cat", "Lioness", "Lion"), "Monster": ("Popy", "Bat", "Orc"),
         "Unicorn": ("Donkey", "Horse", "Unicorn"), "Dinosour": ("Little_TRex", "TRex", "Stegosaurus")}


def centred(pos, size):
    return rect((0.5, 0.5), pos=pos, size=size)


def panel_button(name, pos, size, colour, caption, bindings, caption_name="Label", active=None, sprite="button"):
    b = ui(name, centred(pos, size), image(sprite, colour, raycast=True), button(*bindings), active=active)
    b.add(label(caption_name, caption, stretch(), size=int(size[1] * 0.38), bold=True))
    return b


def overlay(name, pos, size, caption="", caption_name="Label", active=False, colour=GRAY, sprite="button"):
    """A gray cover over a button: it catches the touch, so the button below cannot be pressed."""
    o = ui(name, centred(pos, size), image(sprite, colour, raycast=True), active=active)
    if caption:
        o.add(label(caption_name, caption, stretch(), size=int(size[1] * 0.38), bold=True))
    return o


class Hud:
    def __init__(self, zoo):
        self.zoo = zoo
        self.f = zoo.hud          # field name -> node
        self.keeper = zoo.keeper

    def pc(self, method, argument=None):
        return bind(self.keeper, "PlayerController", method, argument)

    def close_bindings(self, popup, method):
        b = [self.pc(method)]
        if self.zoo.hide_popup_on_close:
            b.append(bind(popup, "GameObject", "SetActive", "false"))
        return b

    def reg(self, node):
        self.f[node.name] = node
        return node

    def popup(self, name, title, picture=None):
        """A popup under Popups: a centred panel that catches every touch on it, inactive at start."""
        p = ui(name, centred((0, 0), POPUP_SIZE), image("popup", (0.98, 0.95, 0.88, 1), raycast=True), active=False)
        p.add(label("Title", title, centred((0, 360), (700, 90)), size=56, color=DARK, bold=True))
        if picture in A.MODELS:
            pic = p.add(ui("Picture", centred((0, 150), (300, 300)), image("round", (0.86, 0.92, 0.96, 1))))
            A.add_picture(pic, picture, 280)
        elif picture:
            p.add(ui("Picture", centred((0, 150), (300, 300)), image(picture)))
        self.popups.add(p)
        return self.reg(p)

    def close(self, popup, name, method):
        b = popup.add(panel_button(name, (360, 380), (100, 100), (0.9, 0.3, 0.3, 1), "X",
                                   self.close_bindings(popup, method), sprite="close"))
        return b

    # ---- per-line popups ---------------------------------------------------------------------------
    def land_popup(self, line):
        prefix, land_text, _, title, land_op = line[:5]
        first_price = line[13]
        p = self.popup(prefix + "_Upgrade", title + ": land", "icon_land")
        p.add(ui("Round1", centred((-90, -40), (110, 110)), image("round", (0.3, 0.8, 0.4, 1))))
        p.add(ui("Round2", centred((90, -40), (110, 110)), image("round", (0.3, 0.8, 0.4, 1))))
        self.reg(p.add(ui(prefix + "_Upgrade_GrayRound", centred((-90, -40), (110, 110)), image("round", GRAY),
                          active=False)))
        self.reg(p.add(ui(prefix + "_Upgrade_GrayRound2", centred((90, -40), (110, 110)), image("round", GRAY),
                          active=False)))
        buy_name = "Lion_Upgrade_Button" if prefix == "Lion" else "BuyButton"
        buy = p.add(panel_button(buy_name, (0, -250), (420, 140), (0.3, 0.75, 0.35, 1), str(first_price),
                                 [self.pc(land_op)], caption_name=land_text))
        self.f[land_text] = buy.child(land_text)
        if prefix == "Lion":
            self.reg(buy)
        gray = self.reg(p.add(overlay(prefix + "_Upgrade_Gray", (0, -250), (420, 140), str(first_price),
                                      caption_name=land_text + "Gray")))
        self.f[land_text + "Gray"] = gray.child(land_text + "Gray")
        self.reg(p.add(overlay(prefix + "_Upgrade_GrayMax", (0, -250), (420, 140), "MAX",
                               colour=(0.45, 0.45, 0.5, 0.95))))
        close_name = "LandClose" if prefix == "Lion" else "CloseButton"
        c = self.close(p, close_name, "closeButton")
        if prefix == "Lion":
            self.reg(c)
            self.reg(p.add(ui("LandHand", centred((140, -330), (150, 150)), image("hand"), active=False)))

    def add_popup(self, line):
        prefix, _, add_text, title = line[:4]
        add_op, add_gray = line[5], line[6]
        price = line[14]
        p = self.popup(prefix + "_Animal", title + ": new animal", KINDS[prefix][0])
        self.reg(p.add(ui(prefix + "_Animal_RoundGray", centred((0, 150), (320, 320)), image("round", GRAY),
                          active=False)))
        buy_name = "Lion_Animal_Add" if prefix == "Lion" else "BuyButton"
        buy = p.add(panel_button(buy_name, (0, -250), (420, 140), (0.3, 0.75, 0.35, 1), str(price),
                                 [self.pc(add_op)], caption_name=add_text))
        self.f[add_text] = buy.child(add_text)
        if prefix == "Lion":
            self.reg(buy)
        gray = self.reg(p.add(panel_button(prefix + "_Animal_Gray", (0, -250), (420, 140), GRAY, str(price),
                                           [self.pc(add_gray)], caption_name=add_text + "_Gray", active=False)))
        self.f[add_text + "_Gray"] = gray.child(add_text + "_Gray")
        self.reg(p.add(overlay(prefix + "_Animal_GrayMax", (0, -250), (420, 140), "FULL",
                               colour=(0.45, 0.45, 0.5, 0.95))))
        close_name = "AddAnimalClose" if prefix == "Lion" else "CloseButton"
        c = self.close(p, close_name, "closeButtonAddAnimal")
        if prefix == "Lion":
            self.reg(c)
            self.reg(p.add(ui("AddAnimalHand", centred((140, -330), (150, 150)), image("hand"), active=False)))

    def merge_popup(self, line):
        prefix, title = line[0], line[3]
        merge_op, merge_gray = line[7], line[8]
        icons = line[10]
        p = self.popup(prefix + "_Marge", title + ": merge", "icon_merge")
        for name, x, kind in ((prefix + "_Marge_Round", -120, KINDS[prefix][0]),
                              (prefix + "_Marge_Round2", 120, KINDS[prefix][1])):
            r = self.reg(p.add(ui(name, centred((x, -40), (150, 150)), image("round", (0.86, 0.92, 0.96, 1)))))
            A.add_picture(r, kind, 140)
        self.reg(p.add(ui(prefix + "_Marge_GrayRound", centred((-120, -40), (150, 150)), image("round", GRAY),
                          active=False)))
        self.reg(p.add(ui(prefix + "_Marge_GrayRound2", centred((120, -40), (150, 150)), image("round", GRAY),
                          active=False)))
        # The merge board shows its own view and takes the touches: the merge button also hides its popup.
        p.add(panel_button("MergeButton", (0, -250), (420, 140), (0.95, 0.55, 0.2, 1), "MERGE",
                           self.close_bindings(p, merge_op)))
        self.reg(p.add(panel_button(prefix + "_Marge_Gray", (0, -250), (420, 140), GRAY, "MERGE",
                                    [self.pc(merge_gray)], active=False)))
        close_name = "MergeClose" if prefix == "Lion" else "CloseButton"
        c = self.close(p, close_name, "closeButton")
        if prefix == "Lion":
            self.reg(c)
            self.reg(p.add(ui("MergeHand", centred((140, -330), (150, 150)), image("hand"), active=False)))

    # ---- the other popups --------------------------------------------------------------------------
    def food_popup(self):
        p = self.popup("FoodAnimal", "Food shop")
        for row, (caption, value_field, value, op, coin, gray_obj, gray_text) in enumerate((
                ("Crates you carry", "foodCrateCapacity", "5", "FoodCapacity", "foodCrateCapacityCoin",
                 "foodStack_Gray", "foodCrateCapacityGray"),
                ("Seconds per crate", "foodGeneration", "2", "GenerationRate", "foodGenerationCoin",
                 "foodTime_Gray", "foodGenerationGray"))):
            y = 160 - row * 300
            p.add(label("Caption%d" % (row + 1), caption, centred((-130, y + 60), (500, 70)), size=42, color=DARK))
            self.f[value_field] = p.add(label(value_field, value, centred((-130, y - 20), (300, 90)), size=70,
                                              color=DARK, bold=True))
            b = p.add(panel_button("Button%d" % (row + 1), (220, y), (300, 130), (0.3, 0.75, 0.35, 1), "500",
                                   [self.pc(op)], caption_name=coin))
            self.f[coin] = b.child(coin)
            g = self.reg(p.add(overlay(gray_obj, (220, y), (300, 130), "500", caption_name=gray_text)))
            self.f[gray_text] = g.child(gray_text)
        self.close(p, "CloseButton", "closeButton")

    def shop_popup(self, coffee):
        name = "CoffeeShopUpgrade" if coffee else "IceCreamShopUpgrade"
        up, gray, mx = ("coffeeUpgrade", "coffeeUpgradeGray", "coffeeUpgradeMax") if coffee else \
            ("IceCreamUpgrade", "IceCreamUpgradeGray", "IceCreamUpgradeMax")
        coin = "coffeecoin" if coffee else "IceCreamcoin"
        price = "1000" if coffee else "2000"
        p = self.popup(name, "Coffee shop: new table" if coffee else "Ice-cream shop: new table", "icon_table")
        b = self.reg(p.add(panel_button(up, (0, -250), (420, 140), (0.3, 0.75, 0.35, 1), price,
                                        [self.pc("CoffeeUpgrade" if coffee else "IceCreamUpgrade")],
                                        caption_name=coin)))
        self.f[coin] = b.child(coin)
        g = self.reg(p.add(overlay(gray, (0, -250), (420, 140), price, caption_name=coin + "Gray")))
        self.f[coin + "Gray"] = g.child(coin + "Gray")
        self.reg(p.add(overlay(mx, (0, -250), (420, 140), "MAX", colour=(0.45, 0.45, 0.5, 0.95))))
        self.close(p, "CloseButton", "closeButton")

    # ---- the game-play screen ----------------------------------------------------------------------
    def counter(self, parent, name, anchor, pivot, pos, icon_field, icon_sprite, text_name, initial, room=0):
        """A pill with its icon at the left and its text beside it; `room` keeps that much of the right end
        free of the text (the ticket's falling arrow)."""
        c = parent.add(ui(name, rect(anchor, pos=pos, size=(320, 110), pivot=pivot), image("pill", (0, 0, 0, 0.35))))
        icon = c.add(ui(icon_field, rect((0, 0.5), pos=(55, 0), size=(96, 96)), image(icon_sprite),
                        animator("pulse", enabled=False)))
        self.reg(icon)
        t = c.add(label(text_name, initial, rect((0, 0), (1, 1), pos=(50 - room / 2, 0), size=(-110 - room, 0)),
                        size=52, bold=True))
        return c, t

    def gameplay_screen(self, root):
        g = self.reg(root.add(ui("GamePlayScreen", stretch())))
        bar = g.add(ui("TopBar", rect((0, 1), (1, 1), pos=(0, -20), size=(0, 150), pivot=(0.5, 1))))
        self.counter(bar, "CoinCounter", (0, 0.5), (0, 0.5), (30, 0), "CoinObj", "coin", "CoinText", "0")
        people, _ = self.counter(bar, "PeopleCounter", (0.5, 0.5), (0.5, 0.5), (0, 0), "PeopleObj", "people",
                                 "People", "0 / 0")
        self.f["People"] = people.child("People")
        self.reg(people.add(ui("peoplecapacityFull", rect((0, 0), (1, 1), size=(16, 16)),
                               image("pill_outline", (0.95, 0.2, 0.2, 1)), active=False)))
        ticket, _ = self.counter(bar, "TicketCounter", (1, 0.5), (1, 0.5), (-30, 0), "TicketObj", "ticket",
                                 "Ticket", "0", room=70)
        self.f["Ticket"] = ticket.child("Ticket")
        self.reg(ticket.add(ui("ticketDecrease", rect((1, 0.5), pos=(-20, 0), size=(50, 70), pivot=(1, 0.5)),
                               image("arrow_down", (0.95, 0.25, 0.2, 1)), active=False)))
        # Buttons under the bar, top right.
        for name, glyph, y, method in (("SettingsButton", "glyph_settings", -190, "ManageSettingScreen"),
                                       ("StoreButton", "glyph_store", -320, "ManageStoreScreen")):
            b = g.add(ui(name, rect((1, 1), pos=(-30, y), size=(110, 110), pivot=(1, 1)),
                         image("button", (0.2, 0.2, 0.25, 0.8), raycast=True),
                         button(bind(self.hud_root, "ScreenContainer", method, "true"))))
            b.add(ui("Icon", rect(size=(70, 70)), image(glyph)))
        # The map: a button (shown once the tutorial is done) that opens an overview of the zoo.
        m = self.reg(g.add(ui("Map", rect((1, 1), pos=(-30, -450), size=(110, 110), pivot=(1, 1)),
                              image("button", (0.25, 0.45, 0.75, 0.9), raycast=True), active=False)))
        m.add(ui("Icon", rect(size=(70, 70)), image("glyph_map")))
        self.map_button = m
        # Feed indicators down the left edge: each shows one tier icon while its line is hungry.
        feeds = g.add(ui("FeedIndicators", rect((0, 1), pos=(30, -190), size=(130, 560), pivot=(0, 1))))
        for i, line in enumerate(LINES):
            f = self.reg(feeds.add(ui(line[9], rect((0.5, 1), pos=(0, -i * 140), size=(130, 130), pivot=(0.5, 1)),
                                      image("bubble", (1, 1, 1, 0.95)), active=False)))
            for icon, kind in zip(line[10], KINDS[line[0]]):
                i = self.reg(f.add(ui(icon, rect(size=(110, 110)), active=False)))
                A.add_picture(i, kind, 110)
        return g

    def banner(self, parent, name, caption, y=-200, colour=(0.95, 0.45, 0.2, 0.95)):
        b = parent.add(ui(name, rect((0.5, 1), pos=(0, y), size=(700, 120), pivot=(0.5, 1)),
                          image("banner", colour), active=False))
        b.add(label("Text", caption, stretch(), size=44, bold=True))
        return self.reg(b)

    def banners(self, root):
        b = root.add(ui("Banners", stretch()))
        for line in LINES:
            self.banner(b, line[11], "The %s are hungry!" % line[3].lower())
            if line[12]:
                self.banner(b, line[12], "The %s enclosure is open!" % line[3].lower()[:-1],
                            colour=(0.3, 0.7, 0.35, 0.95))
        self.banner(b, "maxPeople", "The zoo is full", y=-330, colour=(0.85, 0.2, 0.2, 0.95))
        self.banner(b, "MaxUpgrade", "Top tier: they cannot merge", y=-460, colour=(0.6, 0.3, 0.8, 0.95))

    def tutorials(self, root):
        t = self.reg(root.add(ui("Tutorials", stretch())))
        panels = [
            ("FirstTutorial", "Stand still on the gate pad to open the zoo", "First", ()),
            ("SecondTutorial", "Buy land for the lions", "First", ("Go to the land pad", "Buy the land")),
            ("ThirdTutorial", "Buy two cats", "First", ("Go to the animal pad", "Buy a cat", "Buy one more cat")),
            ("FourthTutorial", "Open the money area and pick up the ticket money", "Money", ()),
            ("FifthTutorial", "Open the food shop", "Money", ("Pay for the food shop", "Pick up the crates")),
            ("SixthTutorial", "Throw the crates to the lions", "Second", ()),
            ("SevenTutorial", "Merge two cats", "Second", ("Open the merge pad", "Drop a cat on another")),
            ("EightTutorial", "Open the coffee shop", "Merge", ()),
        ]
        # The panels lie on one another, each opaque, so a panel shown before the last one is hidden
        # (their order is the tutorial's) never shows through: one instruction at a time.
        for name, caption, param, images in panels:
            p = self.reg(t.add(ui(name, rect((0.5, 0), pos=(0, 90), size=(940, 230), pivot=(0.5, 0)),
                                  image("panel", (0.08, 0.1, 0.16, 1)), animator("tutorial", ints=[(param, 0)]),
                                  active=False)))
            # The instruction at the top over its hint; alone, in the middle of the panel.
            where = rect((0, 1), (1, 1), pos=(0, -20), size=(-40, 80), pivot=(0.5, 1)) if images else \
                rect((0, 0), (1, 1), size=(-40, -40))
            p.add(label("Text", caption, where, size=46, bold=True))
            for i, hint in enumerate(images):
                img = p.add(ui("%sImage%d" % (name, i + 1),
                               rect((0.5, 0), pos=(0, 25), size=(860, 100), pivot=(0.5, 0)),
                               image("hint", (0.2, 0.24, 0.34, 1)), active=(i == 0)))
                img.add(label("Text", hint, stretch(), size=40))
                self.reg(img)

    def map_view(self, root):
        """The zoo from above (the window draws the "overview" image as the scene seen from overhead, the
        keeper's place marked), opened by the map button and closed by its close button or a tap on it."""
        v = root.add(ui("MapView", stretch(), image("none", (0.03, 0.05, 0.1, 0.8), raycast=True), active=False))
        panel = v.add(ui("Panel", centred((0, 0), (1000, 1200)), image("popup", (0.98, 0.95, 0.88, 1), raycast=True)))
        panel.add(label("Title", "Zoo map", centred((0, 540), (700, 90)), size=56, color=DARK, bold=True))
        panel.add(ui("Overview", centred((0, -30), (920, 1000)), image("overview", (0.3, 0.55, 0.3, 1))))
        panel.add(ui("Close", centred((450, 550), (100, 100)), image("close", (0.9, 0.3, 0.3, 1), raycast=True),
                     button(bind(v, "GameObject", "SetActive", "false"))))
        self.map_button.comp(button(bind(v, "GameObject", "SetActive", "true")))

    def build(self):
        root = Node("HUD")
        self.hud_root = root
        root.comp(canvas_overlay(1))
        gameplay = self.gameplay_screen(root)
        self.banners(root)
        self.tutorials(root)
        # The input blocker: full screen, above the game-play screen and below the popups; its image is
        # enabled while a pad popup is open.
        self.reg(root.add(ui("Transperent", stretch(), image("none", (0, 0, 0, 0.35), raycast=True, enabled=False))))
        popups = root.add(ui("Popups", stretch()))
        self.popups = popups
        for line in LINES:
            for make in (self.land_popup, self.add_popup, self.merge_popup):
                make(line)
        self.food_popup()
        self.shop_popup(True)
        self.shop_popup(False)
        self.map_view(root)
        hints = root.add(ui("Hints", stretch()))
        # The hints of the gray buttons appear over the open popup, between its picture and its buttons.
        for name, caption in (("UpgradLandText", "Buy the land first"),
                              ("AddAnimalText", "You need two animals of a kind")):
            hint = self.reg(hints.add(ui(name, centred((0, 40), (780, 100)), image("banner", (0, 0, 0, 0.75)),
                                         active=False)))
            hint.add(label("Text", caption, stretch(), size=46, color=(1, 0.9, 0.3, 1), bold=True))
        effects = root.add(ui("Effects", stretch()))
        self.f["Confiti"] = effects.add(ui("Confiti", centred((0, 200), (10, 10)), particles((1, 0.8, 0.3, 1), 2.0)))
        self.f["MoneyConfiti"] = effects.add(ui("MoneyConfiti", centred((0, 200), (10, 10)),
                                                particles((0.3, 0.9, 0.3, 1), 1.5)))
        S.build_gameplay(self, gameplay, effects)
        menus = root.add(ui("Menus", stretch()))
        S.build_menus(self, menus)
        return root


def build(zoo):
    h = Hud(zoo)
    root = h.build()
    # The registry: every field set, first registry wins (there is one).
    known = dict((n, k) for k, n in F.hud_fields())
    missing = [n for n in known if n not in zoo.hud]
    unknown = [n for n in zoo.hud if n not in known]
    if missing or unknown:
        raise SystemExit("HUD registry fields: missing %s, unknown %s" % (missing, unknown))
    sc = {"type": "ScreenContainer"}
    for kind, name in F.hud_fields():
        sc[name] = zoo.hud[name]
    root.comp(sc)
    zoo.root(root)
    return root
