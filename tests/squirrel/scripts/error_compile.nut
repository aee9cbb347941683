print("never runs\n")
local a = 1 +
function (
