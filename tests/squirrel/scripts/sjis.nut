local s = "ƒ\•\"
print(s.len() + " " + s + "\n")
print("‚ \t|\n")
